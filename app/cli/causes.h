// The command line speaks English: the causes of its failures in English words, whatever
// language the platform layer's messages are in.
#pragma once
#include <string>

#include "platform/rtl/rtl.h"

namespace cli {

// A failure the command line names with its cause.
class Failure : public std::exception {
public:
    // `ofBatch`: the failure was the sync of the run's replacement batch, which then gave up
    // every file that waited for it, not this one alone.
    explicit Failure(std::string cause, bool ofBatch = false) : cause_(std::move(cause)), ofBatch_(ofBatch) {}
    const std::string& Cause() const { return cause_; }
    bool OfBatch() const { return ofBatch_; }
    const char* what() const noexcept override { return cause_.c_str(); }

private:
    std::string cause_;
    bool ofBatch_ = false;
};

// The system's words for an error number ("No such file or directory"), in English: the
// command line never sets a locale, so the C library speaks its own.
std::string SystemCause(int error);

// The cause of an exception from the platform layer: an I/O error by its code, a file that
// could not be created, an image that is not valid.
std::string EnglishCause(const rtl::Exception& e);

}  // namespace cli
