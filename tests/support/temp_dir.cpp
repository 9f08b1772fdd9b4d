/*
 * Makes private folders for tests, reads and writes whole files, and removes trees through POSIX
 * calls. A temp_dir creates its folder in the constructor and hands it to remove_tree in the
 * destructor, which opens the parent folder and lets remove_at work downwards by descriptor and
 * name. Failures to create, read or write are reported to the running test, while removal ignores
 * errors and leaves behind what it cannot delete.
 */
#include "temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string system_temp_root() {
    const char* dir = std::getenv("TMPDIR");
    std::string root = (dir && *dir) ? dir : "/tmp";
    // Stops at one character so that a root of "/" is not reduced to nothing.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

// Works on a descriptor of the parent so that a link swapped in meanwhile is
// removed as a link and never followed.
void remove_at(int parent, const char* name) {
    struct stat st;
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        // Make sure we may list and empty it even if a test took the rights away.
        fchmodat(parent, name, 0700, 0);
        int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            DIR* d = fdopendir(fd);
            if (d) {
                std::vector<std::string> names;
                while (dirent* e = readdir(d)) {
                    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                        names.emplace_back(e->d_name);
                }
                // The names were gathered first because removing entries during a readdir scan may
                // change what the scan returns.
                for (const std::string& n : names)
                    remove_at(dirfd(d), n.c_str());
                closedir(d);
            } else {
                // Needed only here: after a successful fdopendir the stream owns fd and closedir
                // closes it.
                close(fd);
            }
        }
        unlinkat(parent, name, AT_REMOVEDIR);
    } else {
        unlinkat(parent, name, 0);
    }
}

}  // namespace

temp_dir::temp_dir() {
    std::string pattern = system_temp_root() + "/orvik-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer ending in NUL.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp(" << pattern << ") failed: " << std::strerror(errno);
        // m_path stays empty, which tells the destructor that there is nothing to remove.
        return;
    }
    m_path = buf.data();
}

temp_dir::~temp_dir() {
    if (!m_path.empty())
        remove_tree(m_path);
}

const std::string& temp_dir::path() const {
    return m_path;
}

std::string temp_dir::file(const std::string& name) const {
    return m_path + "/" + name;
}

void write_file(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ADD_FAILURE() << "cannot create " << path << ": " << std::strerror(errno);
        return;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted call is repeated; a short write only advances done, and the loop sends
        // the rest.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ADD_FAILURE() << "cannot write " << path << ": " << std::strerror(errno);
            break;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
}

std::string read_file(const std::string& path) {
    std::string out;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "cannot open " << path << ": " << std::strerror(errno);
        return out;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ADD_FAILURE() << "cannot read " << path << ": " << std::strerror(errno);
            break;
        }
        // Zero bytes means the end of the file, not an error.
        if (n == 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return out;
}

// Splits the path into parent and last name: "/tmp/a" gives "/tmp" and "a", "/a" gives "/" and
// "a", and a bare "a" is looked up in ".". The path must not end in a slash, as the name would
// then be empty and nothing would be found.
void remove_tree(const std::string& path) {
    if (path.empty())
        return;
    std::string parent = ".";
    std::string name = path;
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) {
        parent = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    remove_at(fd, name.c_str());
    close(fd);
}

// The name goes to the system as the same bytes, so no conversion is needed.
void write_host_file(const std::string& folder, const char* utf8_name, const std::string& bytes) {
    write_file(folder + "/" + utf8_name, bytes);
}

std::string read_host_file(const std::string& folder, const char* utf8_name) {
    return read_file(folder + "/" + utf8_name);
}
