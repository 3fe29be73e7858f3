#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace quenmar::test {

// A 2 MB tmpfs mounted on a folder for one test, to be filled up or made
// read-only under the code that writes there; unmounted when it goes.
// Mounting needs root and a kernel that lets the process mount: where it
// cannot, `mount` answers nothing and says why in `whyNot`.
class SmallDisk {
public:
    static std::unique_ptr<SmallDisk> mount(const std::filesystem::path& folder, std::string& whyNot);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }
    // Takes every free byte with a filler file; `makeRoom` removes it.
    void fill();
    void makeRoom();
    // Root writes through any file mode, so only the mount itself can refuse.
    void setReadOnly(bool readOnly);

private:
    explicit SmallDisk(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    std::filesystem::path m_folder;
    std::filesystem::path m_filler;
};

}  // namespace quenmar::test
