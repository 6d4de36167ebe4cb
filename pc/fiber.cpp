#include "pc/fiber.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace pc {

Fiber::Fiber() : started_(true) {}

Fiber::Fiber(std::function<void()> body, std::size_t stack_size)
    : Fiber(std::move(body), std::unique_ptr<unsigned char[]>(new unsigned char[stack_size]), stack_size) {}

Fiber::Fiber(std::function<void()> body, std::unique_ptr<unsigned char[]> stack, std::size_t stack_size)
    : stack_(std::move(stack)), stack_size_(stack_size), body_(std::move(body)) {
  getcontext(&context_);
  context_.uc_stack.ss_sp = stack_.get();
  context_.uc_stack.ss_size = stack_size;
  context_.uc_link = nullptr;
  auto self = reinterpret_cast<std::uintptr_t>(this);
  makecontext(&context_, reinterpret_cast<void (*)()>(&Fiber::trampoline), 2,
              static_cast<unsigned>(self), static_cast<unsigned>(self >> 32));
}

Fiber::~Fiber() = default;

void Fiber::trampoline(unsigned lo, unsigned hi) {
  auto* self = reinterpret_cast<Fiber*>(static_cast<std::uintptr_t>(lo) |
                                        (static_cast<std::uintptr_t>(hi) << 32));
  self->body_();
  self->finished_ = true;
  // A finished body hands control to whoever last switched to it. It must never
  // be resumed again.
  setcontext(&self->return_to_->context_);
  std::abort();
}

void Fiber::switch_to(Fiber& from, Fiber& to) {
  if (to.finished_) {
    std::fputs("fiber: switch to a finished fiber\n", stderr);
    std::abort();
  }
  to.started_ = true;
  to.return_to_ = &from;
  swapcontext(&from.context_, &to.context_);
}

}  // namespace pc
