#include "files/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace files {

namespace {

// Temporaries being written, for removal from a signal handler. A slot's
// name is complete before it is marked in use.
constexpr int SLOTS = 16;
char g_temp_names[SLOTS][PATH_MAX];
volatile sig_atomic_t g_temp_used[SLOTS] = {};

int register_temp(const std::string& name) {
    if (name.size() >= PATH_MAX) return -1;
    for (int i = 0; i < SLOTS; ++i)
        if (!g_temp_used[i]) {
            std::memcpy(g_temp_names[i], name.c_str(), name.size() + 1);
            g_temp_used[i] = 1;
            return i;
        }
    return -1;
}

void unregister_temp(int slot) {
    if (slot >= 0) g_temp_used[slot] = 0;
}

std::string reason(int err) { return std::strerror(err); }

// A link is followed exactly where the kernel's protected_symlinks would
// follow it: its folder is not a shared one (world-writable, sticky), or the
// link is the follower's own, or the folder's owner made it.
bool may_follow(const std::string& path, const struct stat& link) {
    if (link.st_uid == ::geteuid()) return true;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat f;
    if (::stat(folder.c_str(), &f) != 0) return false;
    const bool shared = (f.st_mode & S_ISVTX) && (f.st_mode & S_IWOTH);
    return !shared || f.st_uid == link.st_uid;
}

// FIFOs opened by the check at the start and kept open for the write, so
// that their reader never sees the end of the stream in between.
struct HeldFifo {
    std::string path;
    int fd;
};
std::vector<HeldFifo> g_held_fifos;

// Opens a FIFO for writing without waiting for a reader; -1 with errno
// ENXIO when nothing reads it. The descriptor then blocks as usual.
int open_fifo(const std::string& path) {
    for (auto it = g_held_fifos.begin(); it != g_held_fifos.end(); ++it)
        if (it->path == path) {
            int fd = it->fd;
            g_held_fifos.erase(it);
            return fd;
        }
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string fifo_reason(int err) { return err == ENXIO ? "is a FIFO that nothing reads" : reason(err); }

// What writing `path` means: a temporary beside `target`, or in place.
struct Plan {
    std::string error;
    bool in_place = false;
    std::string target;
    bool keep_mode = false;
    mode_t mode = 0;
};

Plan plan_for(const std::string& path) {
    Plan p;
    if (path.empty()) {
        p.error = "no file name";
        return p;
    }
    if (path.back() == '/') {
        p.error = "names a folder, not a file";
        return p;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            p.error = "is a folder";
        } else if (!S_ISREG(st.st_mode)) {
            // A device, FIFO or terminal: written as it is, never replaced.
            p.in_place = true;
            p.target = path;
        } else {
            // A regular file, perhaps through links: the file the links lead
            // to is replaced, the links stay.
            if ((st.st_mode & 0222) == 0) {
                p.error = "is read-only (make it writable, or remove it, to replace it)";
                return p;
            }
            struct stat lst;
            p.target = path;
            if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
                if (!may_follow(path, lst)) {
                    p.error = "is a link someone else made in a shared folder; it is not followed";
                    return p;
                }
                char* real = ::realpath(path.c_str(), nullptr);
                if (!real) {
                    p.error = reason(errno);
                    return p;
                }
                p.target = real;
                std::free(real);
            }
            p.keep_mode = true;
            p.mode = st.st_mode & 07777;
        }
        return p;
    }
    int err = errno;
    struct stat lst;
    if (err == ENOENT && ::lstat(path.c_str(), &lst) == 0) {
        p.error = "is a link to nothing";
        return p;
    }
    if (err != ENOENT) {
        p.error = reason(err);
        return p;
    }
    p.target = path;
    return p;
}

constexpr std::size_t TAG_LENGTH = 10;

std::string random_tag() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[TAG_LENGTH];
    // getentropy is getrandom's portable form (the browser's build has only it).
    if (::getentropy(bytes, sizeof bytes) != 0) {
        // Without the kernel's generator: time and process, still checked by O_EXCL.
        auto t = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 (std::uint64_t(::getpid()) << 40);
        for (auto& b : bytes) {
            b = std::uint8_t(t);
            t = t * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    std::string tag;
    for (unsigned char b : bytes) tag += letters[b % (sizeof letters - 1)];
    return tag;
}

// Why nothing could be made in `folder` ("" the current one) when the
// system said ENOENT: some file systems (procfs) say so of a folder that exists.
std::string not_made_in(const std::string& folder) {
    struct stat st;
    const std::string where = folder.empty() ? "." : folder;
    return ::stat(where.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? "the folder exists, but files cannot be made there"
                                                                  : "the folder does not exist";
}

// The process a temporary's name says wrote it (".NAME.TAG-PID.part"), or 0.
pid_t writer_of(const char* name) {
    const std::size_t n = std::strlen(name);
    if (name[0] != '.' || n < 7 || std::strcmp(name + n - 5, ".part") != 0) return 0;
    std::size_t i = n - 5;
    long pid = 0, scale = 1;
    while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9' && scale <= 1000000000L) {
        pid += (name[i - 1] - '0') * scale;
        scale *= 10;
        --i;
    }
    if (i == n - 5 || i < TAG_LENGTH + 2 || name[i - 1] != '-' || pid <= 0 || pid > INT_MAX) return 0;
    // Just before: '.' and the random tag, as create_temp makes them.
    for (std::size_t t = i - 1 - TAG_LENGTH; t < i - 1; ++t)
        if (!std::isalnum(static_cast<unsigned char>(name[t]))) return 0;
    return name[i - 2 - TAG_LENGTH] == '.' ? pid_t(pid) : 0;
}

// Temporaries that runs killed outright (SIGKILL, a power cut) could not
// remove: in a folder about to get one of ours, the regular files of ours
// whose writer no longer exists are removed, once a folder per process.
// Another's files, and those of a process still running, stay.
void sweep_dead_temporaries(int dirfd, const std::string& folder) {
    static std::mutex lock;
    static std::vector<std::pair<dev_t, ino_t>> swept;
    const int fd = ::openat(dirfd, folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    std::lock_guard<std::mutex> hold(lock);
    if (::fstat(fd, &st) != 0 ||
        std::find(swept.begin(), swept.end(), std::pair{st.st_dev, st.st_ino}) != swept.end()) {
        ::close(fd);
        return;
    }
    swept.emplace_back(st.st_dev, st.st_ino);
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        const pid_t pid = writer_of(e->d_name);
        if (pid == 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat f;
        if (::fstatat(fd, e->d_name, &f, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(f.st_mode) && f.st_uid == ::geteuid())
            ::unlinkat(fd, e->d_name, 0);
    }
    ::closedir(d);
}

// Creates a new file beside `target` that no one else has opened (in the
// folder `dirfd` stands for, or the current one).
int create_temp(const std::string& target, std::string& temp, std::string& error, int dirfd = AT_FDCWD) {
    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    sweep_dead_temporaries(dirfd, folder);
    // The writer's process in the name, so that a later run can tell a
    // temporary left by a killed one.
    const std::string writer = "-" + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder;
        temp.append(".").append(base).append(".").append(random_tag()).append(writer).append(".part");
        int fd = ::openat(dirfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) return fd;
        if (errno == EEXIST) continue;
        int err = errno;
        if (err == ENAMETOOLONG && base.size() > 40) {
            // Room for the tag: a shorter temporary name in the same folder.
            base = base.substr(0, 40);
            continue;
        }
        error = err == ENOENT ? not_made_in(folder) : reason(err);
        return -1;
    }
    error = "no free temporary name";
    return -1;
}

constexpr std::size_t BUFFER = 1 << 16;

}  // namespace

std::string escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 32 || c == 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string quoted(const std::string& text) {
    std::string inner;
    for (char c : text) {
        if (c == '"' || c == '\\') inner += '\\';
        inner += c;
    }
    std::string out = "\"";
    out += escaped(inner);
    out += '"';
    return out;
}

std::string check_output_file(const std::string& path) {
    Plan p = plan_for(path);
    if (!p.error.empty()) return p.error;
    if (p.in_place) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            int fd = open_fifo(path);
            if (fd < 0) return fifo_reason(errno);
            g_held_fifos.push_back({path, fd});
            return "";
        }
        if (::access(path.c_str(), W_OK) != 0) return reason(errno);
        return "";
    }
    std::string temp, error;
    int fd = create_temp(p.target, temp, error);
    if (fd < 0) return error;
    ::close(fd);
    ::unlink(temp.c_str());
    return "";
}

std::string check_output_folder(const std::string& path, bool make) {
    struct stat st;
    if (path.empty()) return "no folder name";
    bool made = false;
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (err != ENOENT || !make) return reason(err);
        // Made here, in a folder that exists; left alone when it could be planted.
        if (::lstat(path.c_str(), &st) == 0) return "is a link to nothing";
        if (::mkdir(path.c_str(), 0777) != 0) {
            if (errno != ENOENT) return reason(errno);
            std::string trimmed = path;
            while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
            const std::size_t slash = trimmed.rfind('/');
            return "it cannot be made: " + not_made_in(slash == std::string::npos ? "" : trimmed.substr(0, slash + 1));
        }
        made = true;
    } else if (!S_ISDIR(st.st_mode)) {
        return "is not a folder";
    }
    std::string temp, error;
    int fd = create_temp(path + "/frame", temp, error);
    if (fd < 0) {
        if (made) ::rmdir(path.c_str());  // nothing left of a refused setting
        return error;
    }
    ::close(fd);
    ::unlink(temp.c_str());
    return "";
}

bool OutputFile::fail(const std::string& what) {
    if (error_.empty()) error_ = quoted(path_) + ": " + what;
    return false;
}

bool OutputFile::open(const std::string& path, bool replace) {
    abandon();
    position_ = 0;
    path_ = path;
    replace_ = replace;
    error_.clear();
    buffer_.clear();
    Plan p = plan_for(path);
    if (!p.error.empty()) return fail(p.error);
    in_place_ = p.in_place;
    target_ = p.target;
    if (in_place_) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            fd_ = open_fifo(path);
            if (fd_ < 0) return fail(fifo_reason(errno));
        } else {
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0) return fail(reason(errno));
        }
        // Never blocked in a write: flush() waits, and can stop waiting.
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        return true;
    }
    std::string why;
    fd_ = create_temp(target_, temp_, why);
    if (fd_ < 0) return fail(why);
    temp_slot_ = register_temp(temp_);
    if (p.keep_mode) ::fchmod(fd_, p.mode);
    return true;
}

bool OutputFile::open_in(int dirfd, const std::string& folder, const std::string& name) {
    abandon();
    position_ = 0;
    path_ = folder + "/" + name;
    replace_ = true;
    error_.clear();
    buffer_.clear();
    in_place_ = false;
    dirfd_ = dirfd;
    target_ = name;
    std::string why;
    fd_ = create_temp(name, temp_, why, dirfd);
    if (fd_ < 0) return fail(why);
    temp_slot_ = register_temp(folder + "/" + temp_);
    return true;
}

namespace {
std::atomic<GiveUpWaiting> g_give_up{nullptr};
}  // namespace

void set_give_up_waiting(GiveUpWaiting give_up) { g_give_up = give_up; }

bool OutputFile::flush() {
    const char* p = buffer_.data();
    std::size_t n = buffer_.size();
    while (n > 0) {
        ssize_t w = ::write(fd_, p, n);
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A target written in place is not blocking: its reader is
            // waited for here, where a signal's end can stop the wait.
            const GiveUpWaiting give_up = g_give_up;
            if (give_up && give_up()) {
                buffer_.clear();
                return fail("its reader took nothing more, and the run was asked to end");
            }
            pollfd out{fd_, POLLOUT, 0};
            ::poll(&out, 1, 100);
            continue;
        }
        if (w < 0) {
            if (errno == EINTR) continue;
            buffer_.clear();
            return fail(reason(errno));
        }
        if (w == 0) {
            buffer_.clear();
            return fail("nothing more could be written");
        }
        p += w;
        n -= std::size_t(w);
    }
    buffer_.clear();
    return true;
}

bool OutputFile::seek(std::int64_t offset) {
    if (fd_ < 0 || failed()) return false;
    if (in_place_) return fail("this kind of file cannot be gone back in, and the format needs that");
    if (!flush()) return false;
    if (::lseek(fd_, off_t(offset), SEEK_SET) < 0) return fail(reason(errno));
    position_ = offset;
    return true;
}

bool OutputFile::write(const void* data, std::size_t n) {
    if (fd_ < 0 || failed()) return false;
    position_ += std::int64_t(n);
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        std::size_t room = BUFFER - buffer_.size();
        std::size_t take = n < room ? n : room;
        buffer_.insert(buffer_.end(), p, p + take);
        p += take;
        n -= take;
        if (buffer_.size() == BUFFER && !flush()) return false;
    }
    return true;
}

bool OutputFile::commit() {
    if (fd_ < 0) {
        if (error_.empty()) error_ = quoted(path_) + ": not open";
        return false;
    }
    bool ok = !failed() && flush();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && ok) ok = fail(reason(errno));
    if (in_place_) return ok;
    // Whatever is at the name, a link included, is replaced, never followed.
    if (ok && replace_ && ::renameat(dirfd_, temp_.c_str(), dirfd_, target_.c_str()) != 0) ok = fail(reason(errno));
    if (ok && !replace_) {
        // A new name only: a link fails where something is there already.
        if (::linkat(dirfd_, temp_.c_str(), dirfd_, target_.c_str(), 0) != 0) ok = fail(reason(errno));
        ::unlinkat(dirfd_, temp_.c_str(), 0);
    }
    if (!ok) ::unlinkat(dirfd_, temp_.c_str(), 0);
    unregister_temp(temp_slot_);
    temp_slot_ = -1;
    temp_.clear();
    return ok;
}

void OutputFile::abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlinkat(dirfd_, temp_.c_str(), 0);
        temp_.clear();
    }
    unregister_temp(temp_slot_);
    temp_slot_ = -1;
    buffer_.clear();
}

bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& data, std::string& error) {
    OutputFile f;
    if (f.open(path) && f.write(data.data(), data.size()) && f.commit()) return true;
    error = f.error();
    return false;
}

void remove_temporaries_now() {
    for (int i = 0; i < SLOTS; ++i)
        if (g_temp_used[i]) {
            ::unlink(g_temp_names[i]);
            g_temp_used[i] = 0;
        }
}

}  // namespace files
