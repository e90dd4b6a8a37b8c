// The layer under the device-owner check: a backend that shows the prompt, and the bounded wait.
#include "lock/owner_check.h"

#include "lock/device_owner.h"
#include "lock/polkit_owner_check.h"

namespace zarn {

OwnerReply& OwnerReply::operator=(OwnerReply&& other) noexcept {
  if (this != &other) {
    close();
    slot_ = std::move(other.slot_);
  }
  return *this;
}

OwnerReply::~OwnerReply() { close(); }

void OwnerReply::send(OwnerAnswer answer) {
  if (!slot_) return;
  {
    std::lock_guard<std::mutex> guard(slot_->mutex);
    // An answer that comes after the deadline does not count, however late the
    // waiting side wakes up.
    if (!slot_->answer && !slot_->closed && std::chrono::steady_clock::now() <= slot_->deadline)
      slot_->answer = answer;
  }
  slot_->changed.notify_all();
  slot_.reset();
}

void OwnerReply::close() {
  if (!slot_) return;
  {
    std::lock_guard<std::mutex> guard(slot_->mutex);
    slot_->closed = true;
  }
  slot_->changed.notify_all();
  slot_.reset();
}

bool confirm_owner_with(OwnerCheckBackend& backend, std::string_view reason,
                        std::chrono::milliseconds wait, bool offered) {
  // A machine that cannot check its owner does not stop the caller, unless
  // the lock was offered here, or a prompt found nobody to answer it: then
  // losing the check must not let anything through unconfirmed.
  if (!backend.available()) {
    if (offered || backend.lost()) throw OwnerUnreachable();
    return true;
  }
  auto slot = std::make_shared<detail::OwnerSlot>();
  auto deadline = std::chrono::steady_clock::now() + wait;
  slot->deadline = deadline;
  backend.prompt(std::string(reason), deadline, OwnerReply(slot));
  std::unique_lock<std::mutex> lock(slot->mutex);
  slot->changed.wait_until(lock, deadline, [&] { return slot->answer || slot->closed; });
  // Nothing sent after this point counts.
  slot->closed = true;
  if (!slot->answer) return false;
  if (*slot->answer == OwnerAnswer::CannotEvaluate) throw OwnerUnreachable();
  return *slot->answer == OwnerAnswer::Yes;
}

namespace {
std::mutex backend_mutex;
// Leaked on purpose: a prompt may still be running when the process ends.
OwnerCheckBackend* current_backend = nullptr;
std::chrono::milliseconds current_wait = kTouchIdWait;
bool lock_offered = false;  // lock_available has answered true in this process

OwnerCheckBackend& backend_locked() {
  if (current_backend == nullptr) current_backend = make_polkit_owner_check().release();
  return *current_backend;
}
}  // namespace

OwnerCheckBackend& owner_check_backend() {
  std::lock_guard<std::mutex> guard(backend_mutex);
  return backend_locked();
}

void set_owner_check_for_tests(std::unique_ptr<OwnerCheckBackend> backend,
                               std::chrono::milliseconds wait) {
  std::lock_guard<std::mutex> guard(backend_mutex);
  delete current_backend;
  current_backend = backend.release();
  current_wait = wait;
  lock_offered = false;
}

DeviceOwnerCheck device_owner_check_state() {
  if (!owner_check_backend().available()) return DeviceOwnerCheck::CannotEvaluate;
  std::lock_guard<std::mutex> guard(backend_mutex);
  lock_offered = true;
  return DeviceOwnerCheck::Available;
}

bool confirm_device_owner(std::string_view reason) {
  std::chrono::milliseconds wait;
  bool offered;
  {
    std::lock_guard<std::mutex> guard(backend_mutex);
    wait = current_wait;
    offered = lock_offered;
  }
  return confirm_owner_with(owner_check_backend(), reason, wait, offered);
}

}  // namespace zarn
