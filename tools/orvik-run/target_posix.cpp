// Output files on POSIX: the system's calls on the names' own bytes.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "target.h"

namespace orvik_run {

namespace {

// A name of an open descriptor: /dev/stdout, /dev/fd/1, /proc/self/fd/1 ...
// Written to through the descriptor itself: opened again by name, a file
// the shell redirected to would be written from its start, not where the
// descriptor is.
int descriptor_name(const std::string& name) {
    // These two names are matched by hand as they carry no number; the numbered forms are parsed
    // below.
    if (name == "/dev/stdout") {
        return 1;
    }
    if (name == "/dev/stderr") {
        return 2;
    }
    const char* digits = NULL;
    if (name.compare(0, 8, "/dev/fd/") == 0) {
        digits = name.c_str() + 8;
    } else if (name.compare(0, 14, "/proc/self/fd/") == 0) {
        digits = name.c_str() + 14;
    }
    // At most six digits are taken, so the number cannot exceed 999999 and the int cannot
    // overflow. -1 means that the name is an ordinary path.
    if (digits == NULL || *digits == '\0' || strlen(digits) > 6) {
        return -1;
    }
    int fd = 0;
    for (const char* p = digits; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return -1;
        }
        fd = fd * 10 + (*p - '0');
    }
    return fd;
}

// "out/a.csv" gives "out", "a.csv" gives "." and "/a.csv" gives "/", so the result is never empty
// and can be passed to stat or put before a new name.
std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the links of the last part of `name` to what is not a link, or to
// the first name that is not there; 0 for a loop or an error.
int follow_links(const std::string& name, std::string& path) {
    path = name;
    // The limit ends a loop of links, which would otherwise never reach a file.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            // A name that is not there is a good end, since an output can be made at it. Any other
            // error, such as a folder that may not be searched, is a failure.
            return errno == ENOENT;
        }
        if (!S_ISLNK(st.st_mode)) {
            return 1;
        }
        std::string to((size_t)PATH_MAX, '\0');
        ssize_t n = readlink(path.c_str(), &to[0], to.size());
        // readlink adds no terminator and cuts a long target without an error, so a completely
        // filled buffer is treated as cut off.
        if (n <= 0 || (size_t)n >= to.size()) {
            return 0;
        }
        to.resize((size_t)n);
        // A relative target counts from the link's own folder: "out/last.csv" pointing to
        // "runs/7.csv" becomes "out/runs/7.csv".
        path = to[0] == '/' ? to : folder_of(path) + "/" + to;
    }
    return 0;
}

// The mask can only be read by setting it, so it is put back at once. It is applied by hand
// because create_temp_file sets permissions with fchmod, which ignores it: a mask of 022 gives
// 0644.
mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The temporary files, for the signal handler: fixed room, filled before the
// slot is marked in use.
enum { TEMP_SLOTS = 8 };
// Plain arrays, because a signal handler must not allocate memory or touch a std::string that may
// be half changed.
char g_temp_names[TEMP_SLOTS][PATH_MAX];
volatile sig_atomic_t g_temp_used[TEMP_SLOTS];
// Shared by set_handlers and hold_interruptions, so that every signal that removes the files can
// also be held back during a commit.
const int k_interruptions[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
bool g_handlers_set = false;

// Calls only functions that POSIX allows in a signal handler: unlink, signal and raise. Keep it so
// when adding to it.
void on_interruption(int sig) {
    int saved = errno;
    for (int i = 0; i < TEMP_SLOTS; ++i) {
        if (g_temp_used[i]) {
            unlink(g_temp_names[i]);
            g_temp_used[i] = 0;
        }
    }
    errno = saved;
    // Ends as the signal would have ended it.
    signal(sig, SIG_DFL);
    // The signal is blocked while its handler runs, so this one waits and ends the process when
    // the handler returns.
    raise(sig);
}

void set_handlers() {
    if (g_handlers_set) {
        return;
    }
    g_handlers_set = true;
    for (int sig : k_interruptions) {
        struct sigaction old;
        if (sigaction(sig, NULL, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue;  // ignored by whoever started us (nohup): stays so
        }
        struct sigaction act;
        memset(&act, 0, sizeof act);
        act.sa_handler = on_interruption;
        // Blocks the other signals during the handler, so a second interruption cannot cut into
        // the removal.
        sigfillset(&act.sa_mask);
        sigaction(sig, &act, NULL);
    }
}

// Uses the first free slot. With no free slot, or a name too long for one, nothing is recorded and
// the handler does not know of the file.
void remember(const std::string& temp) {
    for (int i = 0; i < TEMP_SLOTS; ++i) {
        if (!g_temp_used[i] && temp.size() < sizeof g_temp_names[i]) {
            memcpy(g_temp_names[i], temp.c_str(), temp.size() + 1);
            g_temp_used[i] = 1;
            return;
        }
    }
}

// A name no file has in `folder`, as mkstemp makes them.
std::string unique_name(const std::string& folder) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[10];
    // Weaker random bytes are good enough as a fallback, because the callers notice a name that is
    // taken and try another.
    if (getrandom(random, sizeof random, 0) != (ssize_t)sizeof random) {
        for (unsigned char& r : random) {
            r = (unsigned char)rand();
        }
    }
    std::string name = folder + "/.orvik-run-";
    for (unsigned char r : random) {
        // sizeof counts the terminator, hence the minus one: the index runs from 0 to 61.
        name += letters[r % (sizeof letters - 1)];
    }
    return name;
}

}  // namespace

// An existing file is known by its device and inode, so links and different spellings of its name
// agree. For one not made yet the path is completed instead, with its folder resolved by realpath:
// "a.csv" and "./a.csv" come out the same.
file_identity identify_file(const std::string& name) {
    file_identity id;
    struct stat st;
    int fd = name == "-" ? 1 : descriptor_name(name);
    // fstat looks at what the descriptor is open on, so "-" redirected to a file matches that
    // file's own name.
    int got = fd >= 0 ? fstat(fd, &st) : stat(name.c_str(), &st);
    if (got == 0) {
        id.exists = true;
        id.device = S_ISCHR(st.st_mode);
        id.volume = (unsigned long long)st.st_dev;
        id.index = (unsigned long long)st.st_ino;
        return id;
    }
    std::string path;
    if (fd >= 0 || !follow_links(name, path)) {
        id.path = name;
        return id;
    }
    char* folder = realpath(folder_of(path).c_str(), NULL);
    // When the folder cannot be resolved, the path is kept as it was followed.
    id.path = folder != NULL ? std::string(folder) + "/" + base_of(path) : path;
    free(folder);
    return id;
}

bool same_file(const file_identity& a, const file_identity& b) {
    if (a.exists || b.exists) {
        // Inode numbers repeat between file systems, so the device must match as well. A file that
        // exists and one that does not are never the same.
        return a.exists && b.exists && a.volume == b.volume && a.index == b.index;
    }
    return a.path == b.path;
}

int find_output_place(const std::string& name, output_place& place) {
    place = output_place();
    int fd = name == "-" ? 1 : descriptor_name(name);
    if (fd == 1) {
        place.kind = output_place::STANDARD_OUTPUT;
        return 1;
    }
    if (fd >= 0) {
        place.kind = output_place::DIRECT;
        place.path = name;
        // Fails for a descriptor that is not open, so the error comes before the drive starts.
        return fcntl(fd, F_GETFD) != -1;
    }
    if (name.empty() || name.back() == '/') {
        return 0;
    }
    struct stat st;
    // stat follows links, so a link to a device or folder is judged by what it leads to. A link to
    // nothing gives ENOENT and is handled as a file not made yet.
    if (stat(name.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return 0;
        }
        if (!S_ISREG(st.st_mode)) {
            place.kind = output_place::DIRECT;
            place.path = name;
            return 1;
        }
        place.exists = true;
        // Only the permission bits are carried over to the replacement; set-user-ID and the like
        // are dropped.
        place.mode = st.st_mode & 0777;
    } else if (errno != ENOENT) {
        return 0;
    }
    place.kind = output_place::REPLACED;
    // The path becomes the link's target, so the later rename replaces that file and leaves the
    // link in place.
    if (!follow_links(name, place.path)) {
        return 0;
    }
    if (place.exists) {
        // A file we could not write we do not replace either.
        if (access(place.path.c_str(), W_OK) != 0) {
            return 0;
        }
    } else {
        place.mode = new_file_mode();
    }
    std::string folder = folder_of(place.path);
    struct stat in;
    // Making the temporary file and renaming it both change the folder, which takes write and
    // search permission on it.
    if (stat(folder.c_str(), &in) != 0 || !S_ISDIR(in.st_mode) || access(folder.c_str(), W_OK | X_OK) != 0) {
        return 0;
    }
    // In a folder such as /tmp only a file's owner, or the folder's, may
    // rename over it.
    uid_t me = geteuid();
    if (place.exists && (in.st_mode & S_ISVTX) != 0 && me != 0 && in.st_uid != me) {
        struct stat old;
        if (stat(place.path.c_str(), &old) != 0 || old.st_uid != me) {
            return 0;
        }
    }
    return 1;
}

host_handle open_direct(const output_place& place) {
    int fd = descriptor_name(place.path);
    if (fd >= 0) {
        // A duplicate can be closed without closing the descriptor it came from. Starting at 3
        // keeps it off the standard streams' numbers.
        return fcntl(fd, F_DUPFD_CLOEXEC, 3);
    }
    return open(place.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

// The handlers are installed before the first file exists. The file lies in the target's folder
// because rename cannot cross file systems.
host_handle create_temp_file(const output_place& place, std::string& temp) {
    set_handlers();
    std::string folder = folder_of(place.path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = unique_name(folder);
        // O_EXCL makes the call fail if the name exists, even as a link. The file is private to
        // its owner until fchmod gives it its final permissions.
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            remember(name);
            if (fchmod(fd, (mode_t)place.mode) != 0) {
                close(fd);
                remove_temp_file(name);
                return NO_HANDLE;
            }
            temp = name;
            return fd;
        }
        // Only a taken name is worth another try; a full disk or a missing permission would fail
        // each time.
        if (errno != EEXIST) {
            break;
        }
    }
    return NO_HANDLE;
}

// write may take fewer bytes than it is given, so the rest is sent again until nothing is left. A
// call cut short by a signal is repeated, and a result of 0 counts as failure so that the loop
// cannot spin.
int write_bytes(host_handle h, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t done = write((int)h, p, n);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return 0;
        }
        p += done;
        n -= (size_t)done;
    }
    return 1;
}

int close_file(host_handle h) {
    // Some file systems, NFS among them, report a failed write only here, so the result matters.
    return close((int)h) == 0;
}

void forget_temp_file(const std::string& temp) {
    for (int i = 0; i < TEMP_SLOTS; ++i) {
        if (g_temp_used[i] && temp == g_temp_names[i]) {
            g_temp_used[i] = 0;
        }
    }
}

// The slot is freed after the unlink: an interruption between the two at worst tries to remove the
// file again, while the other order could leave it behind.
void remove_temp_file(const std::string& temp) {
    unlink(temp.c_str());
    forget_temp_file(temp);
}

// Calls come in pairs, true and then false. A second true before the false would save the already
// blocked mask, and the signals would stay held. A signal that arrives meanwhile is delivered when
// the old mask returns.
void hold_interruptions(bool hold) {
    // What was held before (by whoever started us) stays held after.
    static sigset_t before;
    if (!hold) {
        sigprocmask(SIG_SETMASK, &before, NULL);
        return;
    }
    sigset_t set;
    sigemptyset(&set);
    for (int sig : k_interruptions) {
        sigaddset(&set, sig);
    }
    sigprocmask(SIG_BLOCK, &set, &before);
}

int keep_old_file(const std::string& target, std::string& backup) {
    std::string folder = folder_of(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = unique_name(folder);
        // link never replaces an existing name, so it claims the backup name and keeps the old
        // file in a single step.
        if (link(target.c_str(), name.c_str()) == 0) {
            backup = name;
            return 1;
        }
        if (errno == EEXIST) {
            continue;
        }
        // No second name on this file system: the old file moves aside.
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return 0;
        }
        close(fd);
        // The empty file made above reserves the name, so this rename replaces nothing but that
        // file. On this path the target's own name is gone until something is moved back to it.
        if (rename(target.c_str(), name.c_str()) != 0) {
            unlink(name.c_str());
            return 0;
        }
        backup = name;
        return 1;
    }
    return 0;
}

// rename swaps the name in one step, so others see either the old file or the new one. Both paths
// must be on the same file system.
int move_over(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

int remove_file(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

}  // namespace orvik_run
