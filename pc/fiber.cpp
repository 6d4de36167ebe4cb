#include "pc/fiber.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace pc {

namespace ctx = boost::context;

namespace {

// A stack allocator over a buffer the fiber owns.
struct BufferStack {
  unsigned char* base;
  std::size_t size;
  ctx::stack_context allocate() {
    ctx::stack_context sc;
    sc.size = size;
    sc.sp = base + size;
    return sc;
  }
  void deallocate(ctx::stack_context&) noexcept {}
};

}  // namespace

Fiber::Fiber() : started_(true) {}

Fiber::Fiber(std::function<void()> body, std::size_t stack_size)
    : Fiber(std::move(body), std::unique_ptr<unsigned char[]>(new unsigned char[stack_size]), stack_size) {}

Fiber::Fiber(std::function<void()> body, std::unique_ptr<unsigned char[]> stack, std::size_t stack_size)
    : stack_(std::move(stack)), stack_size_(stack_size), body_(std::move(body)) {
  continuation_ = ctx::fiber(std::allocator_arg, BufferStack{stack_.get(), stack_size_},
                             [this](ctx::fiber&& caller) -> ctx::fiber {
                               (void)caller;  // stored by switch_to before we run
                               body_();
                               finished_ = true;
                               std::fputs("fiber: a fiber's body returned\n", stderr);
                               std::abort();
                             });
}

Fiber::~Fiber() {
  // An abandoned fiber is never resumed to unwind its frames: they would run
  // against the machine at a random time. Its continuation is forgotten and its
  // stack goes with this object.
  if (continuation_) {
    ctx::fiber abandoned = std::move(continuation_);
    new (&abandoned) ctx::fiber();
  }
}

std::unique_ptr<unsigned char[]> Fiber::take_stack() { return std::move(stack_); }

void Fiber::switch_to(Fiber& from, Fiber& to) {
  if (to.finished_ || !to.continuation_) {
    std::fputs("fiber: switch to a fiber that cannot run\n", stderr);
    std::abort();
  }
  to.started_ = true;
  ctx::fiber target = std::move(to.continuation_);
  std::move(target).resume_with([&from](ctx::fiber&& suspended) -> ctx::fiber {
    from.continuation_ = std::move(suspended);
    return {};
  });
}

}  // namespace pc
