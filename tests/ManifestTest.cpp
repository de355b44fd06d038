// The manifest of the program, as the system's loader reads it: this test program embeds the same
// resource script, so its own process context is the program's.
#include "support/Files.h"
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::string EmbeddedManifest(HMODULE module)
{
    const HRSRC resource = FindResourceW(module, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    const HGLOBAL data = resource ? LoadResource(module, resource) : nullptr;
    if (!data)
        return {};
    return std::string(static_cast<const char*>(LockResource(data)),
                       SizeofResource(module, resource));
}

std::string Identity(const std::string& architecture)
{
    return "<assemblyIdentity type=\"win32\" name=\"Quorvex.Utility\" version=\"1.0.0.1\" "
           "processorArchitecture=\"" +
           architecture + "\"/>";
}

// A setting of the process's manifest by its namespace, or "(none)" when the loader found none.
std::wstring Setting(const wchar_t* space, const wchar_t* name)
{
    wchar_t value[128] = {};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, nullptr, space, name, value, 128, &written))
        return L"(none)";
    return value;
}

// The supportedOS entries the loader took from the manifest's compatibility section.
std::vector<GUID> SupportedOperatingSystems()
{
    SIZE_T size = 0;
    QueryActCtxW(0, nullptr, nullptr, CompatibilityInformationInActivationContext, nullptr, 0,
                 &size);
    std::vector<unsigned char> buffer(size);
    std::vector<GUID> systems;
    if (size < sizeof(DWORD) ||
        !QueryActCtxW(0, nullptr, nullptr, CompatibilityInformationInActivationContext,
                      buffer.data(), size, &size))
        return systems;
    // A count, then entries of a GUID and a type. Windows 10 1903 and later (and Wine) add the
    // highest version tested, 8 bytes aligned to 8, so the entry size follows from the total.
    DWORD count = 0;
    std::memcpy(&count, buffer.data(), sizeof(count));
    const bool wide = size == 8 + 32 * SIZE_T(count);
    const size_t first = wide ? 8 : 4;
    const size_t stride = wide ? 32 : 20;
    for (DWORD i = 0; i < count && first + (i + 1) * stride <= size; ++i)
    {
        const unsigned char* entry = buffer.data() + first + i * stride;
        DWORD type = 0;
        std::memcpy(&type, entry + sizeof(GUID), sizeof(type));
        if (type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS)
            continue;
        GUID id = {};
        std::memcpy(&id, entry, sizeof(id));
        systems.push_back(id);
    }
    return systems;
}

TEST(Manifest, NamesTheProcessorArchitectureOfTheBuild)
{
#ifdef _WIN64
    const std::string architecture = "amd64";
#else
    const std::string architecture = "x86";
#endif
    const std::string manifest = EmbeddedManifest(nullptr);
    EXPECT_NE(manifest.find(Identity(architecture)), std::string::npos) << manifest;
}

#ifdef QUORVEX_X86_PROGRAM_FROM_TEST
// The x86 program comes from the other build tree (scripts/build builds both) and is read here as
// data, which costs no process of the emulated 32-bit Wine.
TEST(Manifest, OfTheX86ProgramNamesX86)
{
    const std::wstring path = OwnFolder() + QUORVEX_X86_PROGRAM_FROM_TEST;
    const HMODULE program = LoadLibraryExW(
        path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr) << "the x86 program is missing; scripts/build builds both";
    const std::string manifest = EmbeddedManifest(program);
    FreeLibrary(program);
    EXPECT_NE(manifest.find(Identity("x86")), std::string::npos) << manifest;
}
#endif

TEST(Manifest, DeclaresWindows7To11)
{
    const GUID expected[] = {
        {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}}, // 7
        {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}}, // 8
        {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}}, // 8.1
        {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}}, // 10, 11
    };
    const std::vector<GUID> systems = SupportedOperatingSystems();
    ASSERT_EQ(systems.size(), std::size(expected));
    for (size_t i = 0; i < systems.size(); ++i)
        EXPECT_TRUE(IsEqualGUID(systems[i], expected[i])) << "entry " << i;
}

TEST(Manifest, AsksForPerMonitorDpiAwarenessWithTheOlderFallback)
{
    EXPECT_EQ(Setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
              L"PerMonitorV2, PerMonitor");
    EXPECT_EQ(Setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
              L"true/pm");

    // The process took it: the window code draws at the monitor's own DPI.
    using GetContext = DPI_AWARENESS_CONTEXT(WINAPI*)();
    using GetAwareness = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto getContext = reinterpret_cast<GetContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    const auto getAwareness = reinterpret_cast<GetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    if (!getContext || !getAwareness)
        GTEST_SKIP() << "this system predates per-monitor awareness contexts";
    EXPECT_EQ(getAwareness(getContext()), DPI_AWARENESS_PER_MONITOR_AWARE);
}

} // namespace
