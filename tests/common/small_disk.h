// A file system of 64 KiB, a small tmpfs, for the tests of a full disk.
#pragma once

#include <string>
#include <sys/mount.h>
#include <sys/stat.h>

namespace rostrum::test_files {

// Mounted on the directory (made if it is not there) for as long as the
// object lives; mounting needs root.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& directory) : directory_(directory)
    {
        mkdir(directory.c_str(), 0777);
        mounted_ = mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            umount2(directory_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string directory_;
    bool mounted_ = false;
};

}  // namespace rostrum::test_files
