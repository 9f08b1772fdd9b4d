// The shipped programs as files, read as Explorer and the loader read them:
// each one's manifest (the only one in it), its version block with the
// licence's copyright line, and orvik-run's icon.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_resources.h"

namespace {

// Each byte becomes one wchar_t of the same value, with no code page involved, so the path is
// expected in ASCII. A host path "build/Orvik.exe" comes out as "build\Orvik.exe".
std::wstring wide_path(const char* host) {
    std::wstring w;
    for (const char* c = host; *c != '\0'; ++c) {
        // The step through unsigned char keeps a byte above 0x7F from being sign-extended into a
        // value such as 0xFFE9.
        w += *c == '/' ? L'\\' : wchar_t(static_cast<unsigned char>(*c));
    }
    return w;
}

// The name becomes the end of the test's name, where GoogleTest takes letters, digits and
// underscores: hence orvik_run here beside orvik-run.exe in original_filename.
struct program_case {
    const char* name;
    const char* path;
    const wchar_t* original_filename;
    bool window;  // the window program: themed controls and DPI awareness
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// program_case. Without it a failure would print the struct's raw bytes.
void PrintTo(const program_case& c, std::ostream* os) {
    *os << c.name;
}

const program_case kPrograms[] = {
    {"Orvik", ORVIK_EXE, L"Orvik.exe", true},
    {"orvik_run", ORVIK_RUN_EXE, L"orvik-run.exe", false},
};

// Maps one program for each test as data, so none of its code runs and its imports are not loaded.
// Pointers from LockResource point into that mapping and hold until TearDown frees it.
class ShippedProgram : public ::testing::TestWithParam<program_case> {
protected:
    void SetUp() override {
        m_path = wide_path(GetParam().path);
        m_module = LoadLibraryExW(m_path.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        // A fatal failure here skips the test's body, but TearDown still runs, which is why it
        // checks for null.
        ASSERT_NE(m_module, nullptr) << GetParam().path << ": error " << GetLastError();
    }
    void TearDown() override {
        if (m_module != nullptr) {
            FreeLibrary(m_module);
        }
    }
    std::wstring m_path;
    HMODULE m_module = nullptr;
};

struct found_resources {
    std::vector<std::pair<ULONG_PTR, WORD>> ids;  // name (an id), language
};

// For a resource named by number the pointer's value is the number itself, so it is stored and not
// dereferenced. Returning TRUE keeps the enumeration going.
BOOL CALLBACK each_language(HMODULE, LPCWSTR, LPCWSTR name, WORD language, LONG_PTR param) {
    reinterpret_cast<found_resources*>(param)->ids.emplace_back(ULONG_PTR(name), language);
    return TRUE;
}

// Goes down to the languages because one name can hold several resources: name 1 in languages
// 0x0411 and 0x0409 gives two entries, which a count of names alone would show as one.
BOOL CALLBACK each_name(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
    EnumResourceLanguagesW(module, type, name, each_language, param);
    return TRUE;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One manifest, the program's own: the one the toolchain links by default
// has the same name and language and must not be there beside it.
TEST_P(ShippedProgram, HasItsOwnManifestOnly) {
    found_resources found;
    // The result needs no check: with no manifest nothing is appended, and the count below fails
    // with 0.
    EnumResourceNamesW(m_module, MAKEINTRESOURCEW(24), each_name,
                       reinterpret_cast<LONG_PTR>(&found));  // RT_MANIFEST
    ASSERT_EQ(found.ids.size(), 1u) << "manifests in the program";
    EXPECT_EQ(found.ids[0].first, 1u);  // CREATEPROCESS_MANIFEST_RESOURCE_ID
    // Asks for the language that was enumerated, so that the lookup does not depend on the
    // language settings of the user running the test.
    HRSRC r = FindResourceExW(m_module, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), found.ids[0].second);
    ASSERT_NE(r, nullptr);
    // Resource data carries no closing NUL, so the length has to come from SizeofResource.
    std::string xml(static_cast<const char*>(LockResource(LoadResource(m_module, r))),
                    SizeofResource(m_module, r));

    // These are plain text searches: the attributes' order, spaces and quotes must stay as written
    // here, even where other XML would mean the same.
    EXPECT_TRUE(contains(xml, "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>")) << xml;
    const char* systems[] = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
    };
    for (const char* id : systems) {
        EXPECT_TRUE(contains(xml, std::string("<supportedOS Id=\"") + id + "\"/>")) << id;
    }
    const bool window = GetParam().window;
    // Compared with the flag and not just expected true, so the console program fails if it does
    // carry the themed controls or the DPI setting.
    EXPECT_EQ(contains(xml, "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), window);
    EXPECT_EQ(
        contains(xml,
                 "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>"),
        window);
}

// The path names the string table by language and code page in hex: 0411, and 04b0, which is 1200.
// A table under another pair is not found, and the result is "(none)", which then shows in the
// failed comparison.
std::wstring version_text(const std::vector<BYTE>& block, const wchar_t* name) {
    std::wstring path = std::wstring(L"\\StringFileInfo\\041104b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || value == nullptr || length == 0) {
        return L"(none)";
    }
    return std::wstring(static_cast<const wchar_t*>(value));
}

// The licence's own copyright line ("Copyright (c) 2027 Orvik developers").
std::wstring licence_copyright() {
    // If the file cannot be opened the first getline fails, and the text returned at the end
    // matches no version block's line.
    std::ifstream in(ORVIK_LICENSE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 10, "Copyright ") == 0) {
            // Widens byte by byte, which is right for a line in ASCII.
            return std::wstring(line.begin(), line.end());
        }
    }
    return L"(no copyright line in the licence)";
}

TEST_P(ShippedProgram, VersionBlockWithTheLicencesCopyright) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(m_path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(m_path.c_str(), 0, size, block.data()));
    void* value = nullptr;
    UINT length = 0;
    // The path "\" asks for the fixed, binary part of the block; value then points into block,
    // which must outlive it.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    const VS_FIXEDFILEINFO* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    int major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(ORVIK_VERSION, "%d.%d", &major, &minor), 2);
    // The major number sits in the high 16 bits and the minor in the low: 1.2 is 0x00010002.
    EXPECT_EQ(fixed->dwFileVersionMS, DWORD(major) << 16 | DWORD(minor));
    EXPECT_EQ(fixed->dwProductVersionMS, DWORD(major) << 16 | DWORD(minor));
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));

    std::string v = ORVIK_VERSION;
    std::wstring version(v.begin(), v.end());
    EXPECT_EQ(version_text(block, L"ProductVersion"), version);
    EXPECT_EQ(version_text(block, L"FileVersion"), version);
    EXPECT_EQ(version_text(block, L"ProductName"), L"Orvik");
    EXPECT_EQ(version_text(block, L"CompanyName"), L"Orvik developers");
    EXPECT_EQ(version_text(block, L"OriginalFilename"), GetParam().original_filename);
    EXPECT_EQ(version_text(block, L"LegalCopyright"), licence_copyright());
    // Pins the licence's line itself, as the comparison above only shows that both places agree. A
    // change of the year has to be made here too.
    EXPECT_EQ(licence_copyright(), L"Copyright (c) 2027 Orvik developers");
}

// Both programs show the robot: the same icon group, at every size.
TEST_P(ShippedProgram, CarriesTheIconAtEverySize) {
    HRSRC group =
        FindResourceW(m_module, MAKEINTRESOURCEW(IDR_MAINFRAME), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(m_module, group)));
    DWORD bytes = SizeofResource(m_module, group);
    const size_t count = sizeof kExpectedIconSizes / sizeof kExpectedIconSizes[0];
    // A group is a 6-byte header and 14 bytes for each image, so three images take 48 bytes.
    // Asserting the exact size first keeps the reads below inside the resource.
    ASSERT_EQ(bytes, 6 + 14 * count);
    ASSERT_EQ(data[4] | data[5] << 8, int(count));
    for (size_t i = 0; i < count; ++i) {
        const BYTE* entry = data + 6 + 14 * i;
        // Width and height are one byte each, and 256 is stored as 0, which is what 256 & 0xFF
        // gives.
        EXPECT_EQ(entry[0], kExpectedIconSizes[i] & 0xFF) << "image " << i + 1;
        EXPECT_EQ(entry[1], kExpectedIconSizes[i] & 0xFF) << "image " << i + 1;
        // The entry's last two bytes, low byte first, are the id of the RT_ICON resource that
        // holds the picture.
        WORD id = WORD(entry[12] | entry[13] << 8);
        HRSRC image = FindResourceW(m_module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));  // RT_ICON
        ASSERT_NE(image, nullptr) << "image " << i + 1;
        const BYTE* pixels = static_cast<const BYTE*>(LockResource(LoadResource(m_module, image)));
        // The large size is a PNG picture; the others 32-bit images.
        bool png = SizeofResource(m_module, image) > 4 && pixels[0] == 0x89 && pixels[1] == 'P';
        EXPECT_EQ(png, kExpectedIconSizes[i] == 256) << "image " << i + 1;
    }
}

// The suffix from the table gives names such as
// Programs/ShippedProgram.HasItsOwnManifestOnly/Orvik.
INSTANTIATE_TEST_SUITE_P(Programs, ShippedProgram, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<program_case>& info) { return info.param.name; });

}  // namespace
