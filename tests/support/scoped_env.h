// An environment variable set for one test, and put back as it was when the test ends.
#pragma once
#include <stdlib.h>

#include <string>

namespace morvane_test {

class ScopedEnv {
public:
    // Sets `name` to `value`; a null value unsets it.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* was = getenv(name)) was_ = was, had_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { had_ ? setenv(name_, was_.c_str(), 1) : unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::string was_;
    bool had_ = false;
};

}  // namespace morvane_test
