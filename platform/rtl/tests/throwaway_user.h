// A user of the system made for one test and removed with it (useradd -M, userdel), so that a
// test of permissions has a real second user whose entries the test's own user may not replace.
#pragma once
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace rtl_test {

class ThrowawayUser {
public:
    // Made only by root where useradd is to be had; Made() says whether it was, Why() why not.
    ThrowawayUser() {
        if (::geteuid() != 0) {
            why_ = "making a user needs root";
            return;
        }
        if (std::system("command -v useradd >/dev/null 2>&1 && command -v userdel >/dev/null 2>&1") != 0) {
            why_ = "useradd and userdel (passwd) are not installed";
            return;
        }
        unsigned random = 0;
        if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) random = ::getpid();
        name_ = "morvane-t" + std::to_string(random % 1000000);
        const std::string command = "useradd -M -r -s /usr/sbin/nologin " + name_ + " >/dev/null 2>&1";
        const passwd* entry = std::system(command.c_str()) == 0 ? ::getpwnam(name_.c_str()) : nullptr;
        if (entry == nullptr) {
            why_ = "useradd could not make the user " + name_;
            name_.clear();
            return;
        }
        uid_ = entry->pw_uid;
        gid_ = entry->pw_gid;
    }
    ~ThrowawayUser() {
        if (!name_.empty()) std::system(("userdel " + name_ + " >/dev/null 2>&1").c_str());
    }
    ThrowawayUser(const ThrowawayUser&) = delete;
    ThrowawayUser& operator=(const ThrowawayUser&) = delete;

    bool Made() const { return !name_.empty(); }
    const std::string& Why() const { return why_; }
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }

private:
    std::string name_, why_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

}  // namespace rtl_test
