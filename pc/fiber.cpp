#include "pc/fiber.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define DIALWAVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DIALWAVE_ASAN 1
#endif
#endif
#if DIALWAVE_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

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

// Announces a switch to the stack [bottom, bottom + bytes). `fake_stack_save`
// keeps the leaving stack's fake frames; null when it is left for good.
void start_switch(void** fake_stack_save, const void* bottom, std::size_t bytes) {
#if DIALWAVE_ASAN
  __sanitizer_start_switch_fiber(fake_stack_save, bottom, bytes);
#else
  (void)fake_stack_save, (void)bottom, (void)bytes;
#endif
}

// First thing on the arriving stack; reports the bounds of the stack left.
void finish_switch(void* fake_stack, const void** left_bottom, std::size_t* left_bytes) {
#if DIALWAVE_ASAN
  __sanitizer_finish_switch_fiber(fake_stack, left_bottom, left_bytes);
#else
  (void)fake_stack, (void)left_bottom, (void)left_bytes;
#endif
}

}  // namespace

Fiber::Fiber() : started_(true) {}

Fiber::Fiber(std::function<void()> body, std::size_t stack_size)
    : Fiber(std::move(body), std::unique_ptr<unsigned char[]>(new unsigned char[stack_size]),
            stack_size) {}

Fiber::Fiber(std::function<void()> body, std::unique_ptr<unsigned char[]> stack,
             std::size_t stack_size)
    : stack_(std::move(stack)), stack_size_(stack_size), body_(std::move(body)) {
  stack_bottom_ = stack_.get();
  stack_bytes_ = stack_size_;
  continuation_ = ctx::fiber(std::allocator_arg, BufferStack{stack_.get(), stack_size_},
                             [this](ctx::fiber&& caller) -> ctx::fiber {
                               (void)caller;  // stored by switch_to before we run
                               try {
                                 body_();
                               } catch (const Unwind&) {
                                 finished_ = true;
                                 start_switch(nullptr, unwinder_bottom_, unwinder_bytes_);
                                 return std::move(unwinder_);
                               }
                               finished_ = true;
                               std::fputs("fiber: a fiber's body returned\n", stderr);
                               std::abort();
                             });
}

Fiber::~Fiber() {
  if (!continuation_) return;
  if (started_) {
    unwind();
    return;
  }
  // Never run: no frames to unwind, and the body's record on the stack holds
  // nothing of its own. Forget the continuation with the stack.
  ctx::fiber never_run = std::move(continuation_);
  new (&never_run) ctx::fiber();
}

void Fiber::unwind() {
  void* fake_stack = nullptr;
  start_switch(&fake_stack, stack_bottom_, stack_bytes_);
  std::move(continuation_).resume_with([this](ctx::fiber&& destroyer) -> ctx::fiber {
    finish_switch(fake_stack_, &unwinder_bottom_, &unwinder_bytes_);
    unwinder_ = std::move(destroyer);
    throw Unwind{};
  });
  finish_switch(fake_stack, nullptr, nullptr);
}

std::unique_ptr<unsigned char[]> Fiber::take_stack() {
  if (continuation_ && started_) unwind();
  return std::move(stack_);
}

void Fiber::switch_to(Fiber& from, Fiber& to) {
  if (to.finished_ || !to.continuation_) {
    std::fputs("fiber: switch to a fiber that cannot run\n", stderr);
    std::abort();
  }
  to.started_ = true;
  ctx::fiber target = std::move(to.continuation_);
  start_switch(&from.fake_stack_, to.stack_bottom_, to.stack_bytes_);
  std::move(target).resume_with([&from, &to](ctx::fiber&& suspended) -> ctx::fiber {
    const void* left_bottom = nullptr;
    std::size_t left_bytes = 0;
    finish_switch(to.fake_stack_, &left_bottom, &left_bytes);
    to.fake_stack_ = nullptr;
    if (from.stack_bottom_ == nullptr) {
      from.stack_bottom_ = left_bottom;
      from.stack_bytes_ = left_bytes;
    }
    from.continuation_ = std::move(suspended);
    return {};
  });
}

}  // namespace pc
