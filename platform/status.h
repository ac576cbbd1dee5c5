// The one error convention of the libraries and the tools (docs/errors.md):
// a function that can fail returns a Status, or a Result<T> when it also
// gives a value. Both are [[nodiscard]]: a failure cannot be dropped by
// accident. The message is for people: it names the file or the thing, says
// what went wrong and, where it helps, what to do.
//
//   Status Save(const std::string& path);
//   if (Status saved = Save(path); !saved.ok()) return Failed(saved.message());
//
//   Result<std::string> text = ReadWholeFile(path, kLimit);
//   if (!text.ok()) return text.status();
//   Use(text.value());
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/assert.h"

namespace zelvora {

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  // A failure; `message` says what went wrong (never empty).
  static Status Failure(std::string message) {
    Status status;
    status.message_ = message.empty() ? std::string("failed") : std::move(message);
    return status;
  }

  // A failure of a system call: `message` already says why; `error` is the
  // errno value, kept for a caller that shows only the reason.
  static Status SystemFailure(std::string message, int error) {
    Status status = Failure(std::move(message));
    status.systemError_ = error;
    return status;
  }

  bool ok() const { return message_.empty(); }
  const std::string& message() const { return message_; }
  // The errno value of a failed system call; 0 for any other outcome.
  int systemError() const { return systemError_; }

  // The same failure with `prefix` put before its message ("FILE: ").
  Status Prefixed(const std::string& prefix) const {
    Status status = *this;
    if (!ok()) status.message_ = prefix + message_;
    return status;
  }

 private:
  std::string message_;  // empty on success
  int systemError_ = 0;
};

// A value, or the failure that kept it from being made.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts, as a return
  Result(Status failure) : status_(std::move(failure)) {  // NOLINT: so does a failure
    if (status_.ok()) status_ = Status::Failure("no value");
  }

  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }
  const std::string& message() const { return status_.message(); }

  // Only when ok().
  const T& value() const& {
    ZELVORA_ASSERT(ok());
    return *value_;
  }
  T& value() & {
    ZELVORA_ASSERT(ok());
    return *value_;
  }
  T&& value() && {
    ZELVORA_ASSERT(ok());
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace zelvora
