// What a step below the commands gives back: its value, or why it has
// none. The message is a whole sentence part that names the file and the
// cause ("v/audiocfg.dat: cannot write: No space left on device"); the
// command adds what it means for the run ("; nothing added") and words it.
// A step stopped by Ctrl-C or SIGTERM fails as Interrupted, with no
// message of its own: the command knows what the stop left.
//
// Warnings are what went wrong without failing the step; each is a
// message in the same form, and the caller decides where and how it is
// told. Nothing below the commands prints.
#ifndef ADLIB_TOOLS_BASE_RESULT_H
#define ADLIB_TOOLS_BASE_RESULT_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace adlib_tool {

enum class FailureKind { Failed, Interrupted };

struct Failure {
    std::string message;
    FailureKind kind = FailureKind::Failed;
};

// The failure of a step that a stop signal ended.
inline Failure Interrupted() { return Failure{std::string(), FailureKind::Interrupted}; }

using Warnings = std::vector<std::string>;

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return value_.has_value(); }
    bool interrupted() const { return !ok() && failure_.kind == FailureKind::Interrupted; }
    // Only when ok().
    T& value() { return *value_; }
    const T& value() const { return *value_; }
    // Only when !ok().
    const Failure& failure() const { return failure_; }
    const std::string& message() const { return failure_.message; }

private:
    std::optional<T> value_;
    Failure failure_;
};

// A step with no value: done, or why not.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : ok_(false), failure_(std::move(failure)) {}

    bool ok() const { return ok_; }
    bool interrupted() const { return !ok_ && failure_.kind == FailureKind::Interrupted; }
    const Failure& failure() const { return failure_; }
    const std::string& message() const { return failure_.message; }

private:
    bool ok_ = true;
    Failure failure_;
};

using Done = Result<void>;

// A failure with `message`; for the many steps whose cause is a message.
inline Failure Failed(std::string message) { return Failure{std::move(message), FailureKind::Failed}; }

}  // namespace adlib_tool

#endif
