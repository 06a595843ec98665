// The thumbnailer's confinement (thumbnailer/confine.h), layer by layer: a child confined by the
// same function as the program tries what a taken-over parser would (read another file, write
// outside the output's folder, reach a TCP or UNIX socket, run a program) and must be refused,
// while the same attempt in an unconfined child succeeds; and a confined child still makes the
// very thumbnail of an unconfined run, for every kind of file.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/rtl/safe_save.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"
#include "thumbnailer/confine.h"
#include "thumbnailer/serve.h"
#include "thumbnailer/tests/run_thumbnailer.h"
#include "thumbnailer/thumbnail.h"

namespace {

using namespace thumbnail::confine;
using thumbnailer_test::Fixture;

constexpr int kSignalled = 1000;  // ChildEnd: kSignalled + the signal that ended the child

// Runs `work` in a child that first confines itself with `layers` for `input` and `output` (after
// `before`, when given); the child's exit status (what `work` returned), or kSignalled + the
// signal that ended it.
int ConfinedChild(unsigned layers, const std::string& input, const std::string& output,
                  const std::function<int()>& work, const std::function<void()>& before = {}) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (before) before();
        Options options;
        options.layers = layers;
        if (layers != 0) Confine(input, output, options);
        _exit(work());
    }
    int status = 0;
    if (!morvane_test::WaitForChildUntil(child, 60, &status)) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : kSignalled + WTERMSIG(status);
}

// Runs `work` in a child confined as the thumbnail server is, with `layers`.
int ServerChild(unsigned layers, const std::function<int()>& work) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        Options options;
        options.layers = layers;
        ConfineServer(options);
        _exit(work());
    }
    int status = 0;
    if (!morvane_test::WaitForChildUntil(child, 60, &status)) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : kSignalled + WTERMSIG(status);
}

// Why the kernel has no Landlock, or empty where it has.
std::string NoLandlock() {
    if (syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) > 0) return {};
    return std::string("the kernel has no Landlock (landlock_create_ruleset: ") + std::strerror(errno) + ")";
}

int LandlockVersion() {
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

std::string NoSeccomp() {
    if (prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0) return {};
    return std::string("the kernel has no seccomp (PR_GET_SECCOMP: ") + std::strerror(errno) + ")";
}

// The errno of a failed call, 0 when it succeeded.
int ErrorOf(bool ok) { return ok ? 0 : errno; }

// A scene for the attempts: the input, the output's folder, a file beside and a folder outside,
// and a TCP socket, a UNIX socket and an abstract UNIX socket listening, each of which an
// unconfined child reaches.
class ConfineTest : public ::testing::Test {
protected:
    void SetUp() override {
        input_ = Fixture("pe32/icons1.exe");
        outFolder_ = root_.path() + "/out";
        elsewhere_ = root_.path() + "/elsewhere";
        other_ = root_.path() + "/other.txt";
        ASSERT_EQ(mkdir(outFolder_.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(elsewhere_.c_str(), 0755), 0);
        std::ofstream(other_) << "not the input\n";
        output_ = outFolder_ + "/thumb.png";

        tcp_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(tcp_, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(tcp_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof tcp_address_;
        ASSERT_EQ(listen(tcp_, 8), 0);
        ASSERT_EQ(getsockname(tcp_, reinterpret_cast<sockaddr*>(&tcp_address_), &length), 0);

        unix_address_.sun_family = AF_UNIX;
        const std::string socketPath = root_.path() + "/socket";
        ASSERT_LT(socketPath.size(), sizeof unix_address_.sun_path);
        std::strcpy(unix_address_.sun_path, socketPath.c_str());
        unix_ = Listen(unix_address_, sizeof unix_address_);
        ASSERT_GE(unix_, 0);

        abstract_address_.sun_family = AF_UNIX;
        const std::string name = "morvane-confine-test-" + std::to_string(getpid());
        std::memcpy(abstract_address_.sun_path + 1, name.data(), name.size());
        abstract_length_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        abstract_ = Listen(abstract_address_, abstract_length_);
        ASSERT_GE(abstract_, 0);
    }
    void TearDown() override {
        for (int fd : {tcp_, unix_, abstract_})
            if (fd >= 0) close(fd);
    }

    static int Listen(const sockaddr_un& address, socklen_t length) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0) return -1;
        return fd;
    }

    // The attempts, each the errno of its refusal (0: it was done).
    int ReadOther() const {
        const int fd = open(other_.c_str(), O_RDONLY | O_CLOEXEC);
        return ErrorOf(fd >= 0);
    }
    int WriteElsewhere() const {
        const int fd = open((elsewhere_ + "/thumb.png").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        return ErrorOf(fd >= 0);
    }
    int ConnectTcp() const {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return errno;
        return ErrorOf(connect(fd, reinterpret_cast<const sockaddr*>(&tcp_address_), sizeof tcp_address_) == 0);
    }
    int ConnectUnix() const {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return errno;
        return ErrorOf(connect(fd, reinterpret_cast<const sockaddr*>(&unix_address_), sizeof unix_address_) == 0);
    }
    int ConnectAbstract() const {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return errno;
        return ErrorOf(connect(fd, reinterpret_cast<const sockaddr*>(&abstract_address_), abstract_length_) == 0);
    }
    static int Exec() {
        char program[] = "/bin/true";
        char* argv[] = {program, nullptr};
        char* envp[] = {nullptr};
        execve(program, argv, envp);
        return errno;  // /bin/true itself exits 0
    }
    // The thumbnail made and written at the output, as the program makes it: 0, else 1.
    int MakeThumbnail(const std::string& input, int size) const {
        win::icons::FileSource file(input.c_str());
        std::vector<uint8_t> png;
        if (!thumbnail::MakeThumbnailPng(file, size, &png)) return 1;
        return thumbnail::WritePngStream(output_, png).empty() ? 0 : 2;
    }

    int Child(unsigned layers, const std::function<int()>& work) const {
        return ConfinedChild(layers, input_, output_, work);
    }

    // An attempt, and how it ends in a child confined by all layers: Landlock's refusal of a
    // file, or the filter's end of the process at the socket or the exec.
    struct Attempt {
        const char* what;
        std::function<int()> work;
        int confined;
    };
    std::vector<Attempt> Attempts() const {
        const int ended = kSignalled + SIGSYS;
        return {{"read another file", [this] { return ReadOther(); }, EACCES},
                {"write outside the output's folder", [this] { return WriteElsewhere(); }, EACCES},
                {"connect to a TCP port", [this] { return ConnectTcp(); }, ended},
                {"connect to a UNIX socket", [this] { return ConnectUnix(); }, ended},
                {"connect to an abstract UNIX socket", [this] { return ConnectAbstract(); }, ended},
                {"execute /bin/true", [] { return Exec(); }, ended}};
    }

    morvane_test::ScratchFolder root_{"confine-test"};
    std::string input_, outFolder_, elsewhere_, other_, output_;
    int tcp_ = -1, unix_ = -1, abstract_ = -1;
    sockaddr_in tcp_address_{};
    sockaddr_un unix_address_{};
    sockaddr_un abstract_address_{};
    socklen_t abstract_length_ = 0;
};

// Without the layers every attempt succeeds: the refusals below are the confinement's.
TEST_F(ConfineTest, UnconfinedChildDoesEveryAttempt) {
    for (const Attempt& attempt : Attempts()) EXPECT_EQ(Child(0, attempt.work), 0) << attempt.what;
}

TEST_F(ConfineTest, LandlockAloneRefusesFilesProgramsAndPorts) {
    if (const std::string why = NoLandlock(); !why.empty()) GTEST_SKIP() << why;
    const int abi = LandlockVersion();
    const unsigned layers = kNoNewPrivs | kLandlock;
    EXPECT_EQ(Child(layers, [this] { return ReadOther(); }), EACCES);
    EXPECT_EQ(Child(layers, [this] { return WriteElsewhere(); }), EACCES);
    EXPECT_EQ(Child(layers, [] { return Exec(); }), EACCES);
    // Landlock reaches TCP ports from its version 4, abstract sockets from its version 6.
    if (abi >= 4) {
        EXPECT_EQ(Child(layers, [this] { return ConnectTcp(); }), EACCES);
    }
    if (abi >= 6) {
        EXPECT_EQ(Child(layers, [this] { return ConnectAbstract(); }), EPERM);
    }
    // What the thumbnail needs stays allowed: reading the input, writing in the output's folder.
    EXPECT_EQ(Child(layers, [this] { return MakeThumbnail(input_, 128); }), 0);
    EXPECT_TRUE(std::filesystem::exists(output_));
}

TEST_F(ConfineTest, SeccompAloneEndsSocketsAndPrograms) {
    if (const std::string why = NoSeccomp(); !why.empty()) GTEST_SKIP() << why;
    const unsigned layers = kNoNewPrivs | kSeccomp;
    for (const Attempt& attempt : Attempts()) {
        if (attempt.confined == kSignalled + SIGSYS) {
            EXPECT_EQ(Child(layers, attempt.work), attempt.confined) << attempt.what;
        }
    }
    EXPECT_EQ(Child(layers, [this] { return MakeThumbnail(input_, 128); }), 0);
}

// The program's confinement, all layers: each attempt refused, by Landlock's error or by the
// filter's end of the process.
TEST_F(ConfineTest, AllLayersRefuseEveryAttempt) {
    if (const std::string why = NoLandlock(); !why.empty()) GTEST_SKIP() << why;
    if (const std::string why = NoSeccomp(); !why.empty()) GTEST_SKIP() << why;
    for (const Attempt& attempt : Attempts()) EXPECT_EQ(Child(kAllLayers, attempt.work), attempt.confined) << attempt.what;
}

// What the kernel says of the confined process: no_new_privs set, a seccomp filter (mode 2).
TEST_F(ConfineTest, KernelReportsNoNewPrivsAndFilter) {
    if (const std::string why = NoSeccomp(); !why.empty()) GTEST_SKIP() << why;
    // Opened by the child before the layers, read after (opening in /proc is no longer allowed).
    int status = -1;
    const auto open_status = [&status] { status = open("/proc/self/status", O_RDONLY | O_CLOEXEC); };
    const int end = ConfinedChild(kAllLayers, input_, output_, [&status] {
        char text[8192];
        const ssize_t got = pread(status, text, sizeof text - 1, 0);
        if (got <= 0) return 3;
        text[got] = '\0';
        const bool noNewPrivs = std::strstr(text, "NoNewPrivs:\t1\n") != nullptr;
        const bool filtered = std::strstr(text, "Seccomp:\t2\n") != nullptr;
        return (noNewPrivs ? 0 : 1) | (filtered ? 0 : 2);
    }, open_status);
    EXPECT_EQ(end, 0) << "1: NoNewPrivs is not 1; 2: Seccomp is not 2";
}

// Every kind of file, at a small and a large size: the confined child's PNG is the unconfined
// run's, byte for byte (and so pixel for pixel).
TEST_F(ConfineTest, ConfinedThumbnailIsTheUnconfinedOne) {
    for (const char* name : {"ico/argb32.ico", "ico/png256.ico", "ico/arrow.cur", "pe32/icons1.exe",
                             "pe64/icons120.dll", "ne/named.exe", "ne/icons3.dll"}) {
        for (int size : {48, 256}) {
            const std::string input = Fixture(name);
            win::icons::FileSource file(input.c_str());
            std::vector<uint8_t> expected;
            ASSERT_TRUE(thumbnail::MakeThumbnailPng(file, size, &expected)) << name;
            std::filesystem::remove(output_);
            const int end = ConfinedChild(kAllLayers, input, output_, [this, &input, size] { return MakeThumbnail(input, size); });
            ASSERT_EQ(end, 0) << name << " at " << size;
            std::ifstream made(output_, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(made)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes, expected) << name << " at " << size;
        }
    }
}

// Each way the output is written stays open to the confined child: a new file unnamed and
// linked in place (above), a new file under a temporary name and renamed in place (where the file
// system has no unnamed files), and the host's empty file written into (tumbler's way).
TEST_F(ConfineTest, ConfinedChildWritesTheOutputEveryWay) {
    const std::string input = Fixture("pe32/icons1.exe");
    win::icons::FileSource file(input.c_str());
    std::vector<uint8_t> expected;
    ASSERT_TRUE(thumbnail::MakeThumbnailPng(file, 128, &expected));
    const auto written = [this] {
        std::ifstream made(output_, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(made)), std::istreambuf_iterator<char>());
    };

    const int named = ConfinedChild(kAllLayers, input, output_, [this, &input] {
        rtl::AllowUnnamedFiles(false);
        return MakeThumbnail(input, 128);
    });
    EXPECT_EQ(named, 0) << "through a temporary name";
    EXPECT_EQ(written(), expected);
    EXPECT_EQ(thumbnailer_test::Names(outFolder_), std::vector<std::string>{"thumb.png"});

    std::filesystem::remove(output_);
    std::ofstream{output_};  // the host's empty file
    EXPECT_EQ(ConfinedChild(kAllLayers, input, output_, [this, &input] { return MakeThumbnail(input, 128); }), 0)
        << "into the host's file";
    EXPECT_EQ(written(), expected);
}

// The server's confinement: no file at all, not even the one whose thumbnail it draws (it is
// handed that one's descriptor); no socket, no program.
TEST_F(ConfineTest, ServerLandlockRefusesEveryFile) {
    if (const std::string why = NoLandlock(); !why.empty()) GTEST_SKIP() << why;
    const unsigned layers = kNoNewPrivs | kLandlock;
    const auto readInput = [this] { return ErrorOf(open(input_.c_str(), O_RDONLY | O_CLOEXEC) >= 0); };
    const auto writeInFolder = [this] {
        return ErrorOf(open(output_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644) >= 0);
    };
    EXPECT_EQ(ServerChild(layers, readInput), EACCES);
    EXPECT_EQ(ServerChild(layers, [this] { return ReadOther(); }), EACCES);
    EXPECT_EQ(ServerChild(layers, writeInFolder), EACCES);
    EXPECT_EQ(ServerChild(layers, [this] { return WriteElsewhere(); }), EACCES);
    EXPECT_EQ(ServerChild(layers, [] { return Exec(); }), EACCES);
    if (LandlockVersion() >= 4) {
        EXPECT_EQ(ServerChild(layers, [this] { return ConnectTcp(); }), EACCES);
    }
    if (LandlockVersion() >= 6) {
        EXPECT_EQ(ServerChild(layers, [this] { return ConnectAbstract(); }), EPERM);
    }
    // Unconfined, the same child opens the input.
    EXPECT_EQ(ServerChild(0, readInput), 0);
}

TEST_F(ConfineTest, ServerFilterEndsOpeningSocketsAndPrograms) {
    if (const std::string why = NoSeccomp(); !why.empty()) GTEST_SKIP() << why;
    const int ended = kSignalled + SIGSYS;
    for (unsigned layers : {kNoNewPrivs | kSeccomp, unsigned{kAllLayers}}) {
        EXPECT_EQ(ServerChild(layers, [this] { return ReadOther(); }), ended) << layers;
        for (const Attempt& attempt : Attempts()) EXPECT_EQ(ServerChild(layers, attempt.work), ended) << attempt.what;
    }
}

// Confined with every layer, the server still draws: a request with a descriptor of the input
// gets the library's own picture back, and the server ends when its socket is closed.
TEST_F(ConfineTest, ConfinedServerDrawsFromTheDescriptorsItIsHanded) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pair[0]);
        ConfineServer();
        _exit(thumbnail::serve::Serve(pair[1]));
    }
    close(pair[1]);
    for (const char* name : {"ico/arrow.cur", "pe32/icons1.exe", "ne/named.exe", "damaged/count0.ico"}) {
        for (uint32_t size : {48u, 256u}) {
            const std::string input = Fixture(name);
            win::icons::FileSource file(input.c_str());
            thumbnail::Picture expected;
            thumbnail::MakeThumbnail(file, static_cast<int>(size), &expected);

            const int fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(thumbnail::serve::SendRequest(pair[0], fd, size, 0),
                      static_cast<ssize_t>(sizeof(thumbnail::serve::Request)));
            close(fd);

            thumbnail::serve::Reply reply{};
            ASSERT_EQ(recv(pair[0], &reply, sizeof reply, 0), static_cast<ssize_t>(sizeof reply)) << name;
            std::vector<uint8_t> pixels(size_t{reply.width} * reply.height * 4);
            for (size_t at = 0; at < pixels.size();) {
                const ssize_t got = recv(pair[0], pixels.data() + at, pixels.size() - at, 0);
                ASSERT_GT(got, 0) << name;
                at += static_cast<size_t>(got);
            }
            EXPECT_EQ(static_cast<int>(reply.width), expected.width) << name << " at " << size;
            EXPECT_EQ(static_cast<int>(reply.height), expected.height) << name << " at " << size;
            EXPECT_EQ(pixels, expected.rgba) << name << " at " << size;
        }
    }
    close(pair[0]);
    int status = 0;
    ASSERT_TRUE(morvane_test::WaitForChildUntil(child, 60, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The program, run as the file managers run it, is confined the same way: a run that a call
// outside the filter ended would end by SIGSYS, one that Landlock kept from its output would
// write nothing; here it writes the thumbnail.
TEST(ConfinedProgram, ReportsItsLayersWhenAsked) {
    morvane_test::ScratchFolder out("confine-program");
    const std::string log = out.path() + "/stderr";
    setenv("MORVANE_THUMBNAILER_CONFINE", "report", 1);
    // StartThumbnailer passes on only the sanitizers' options: run the program directly here.
    const std::string command = std::string(MORVANE_THUMBNAILER) + " -s 64 " + Fixture("ne/named.exe") + " " +
                                out.path() + "/thumb.png 2>" + log;
    const int status = std::system(command.c_str());
    unsetenv("MORVANE_THUMBNAILER_CONFINE");
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream said(log);
    const std::string line((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    EXPECT_NE(line.find("confined: no_new_privs"), std::string::npos) << line;
    if (NoLandlock().empty()) {
        EXPECT_NE(line.find("landlock(abi "), std::string::npos) << line;
    }
    if (NoSeccomp().empty()) {
        EXPECT_NE(line.find(" seccomp"), std::string::npos) << line;
    }
    EXPECT_TRUE(std::filesystem::exists(out.path() + "/thumb.png"));
}

}  // namespace
