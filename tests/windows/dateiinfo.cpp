// Prints what Windows itself reads from a program file, through the calls
// Explorer's Properties page and its icon view use: the version information
// (GetFileVersionInfo, VerQueryValue), the sizes of the first icon group and
// whether each picture loads as an icon, and the manifest. One line per
// fact, UTF-8, for ressourcen.sh to compare.
//   dateiinfo PROGRAMM.exe
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The first conversion only measures, the second fills the string. With the length passed
// explicitly, the result counts no terminating NUL, so utf8 has exactly the size needed.
void Zeile(const std::wstring& text) {
    const int laenge = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(laenge), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), utf8.data(), laenge, nullptr, nullptr);
    std::printf("%s\n", utf8.c_str());
}

// Pads to four digits, 0x407 to "0407". The mask keeps the result at four digits, which the block
// name built from two of these relies on.
std::wstring Hex4(unsigned wert) {
    wchar_t puffer[8];
    swprintf(puffer, 8, L"%04x", wert & 0xffff);
    return puffer;
}

#pragma pack(push, 2)
// Packed to 2 bytes an entry takes 14 bytes, as in the resource. Default alignment would pad it to
// 16, and every entry after the first would be read from the wrong place.
struct TGruppenEintrag {  // GRPICONDIRENTRY
    BYTE breite, hoehe, farben, reserviert;
    WORD ebenen, bits;
    DWORD laenge;
    WORD id;
};
// The entries follow the 6-byte header directly; anzahl, not the declared array size of 1, says
// how many there are.
struct TGruppe {  // GRPICONDIR
    WORD reserviert, typ, anzahl;
    TGruppenEintrag eintrag[1];
};
#pragma pack(pop)

}  // namespace

// Returns 2 for a wrong call and 1 if the file cannot be loaded. An absent version, icon or
// manifest is printed as a fact and still gives 0.
int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: dateiinfo PROGRAMM.exe\n");
        return 2;
    }
    const wchar_t* datei = argv[1];

    DWORD griff = 0;
    const DWORD groesse = GetFileVersionInfoSizeW(datei, &griff);
    if (groesse == 0) {
        Zeile(L"Versionsinformation: keine");
    } else {
        std::vector<BYTE> info(groesse);
        GetFileVersionInfoW(datei, 0, groesse, info.data());
        VS_FIXEDFILEINFO* fest = nullptr;
        UINT laenge = 0;
        // VerQueryValueW hands out pointers into info, so nothing is freed here, and info must
        // outlive fest, sprachen and wert.
        if (VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fest), &laenge) && fest != nullptr) {
            // Each DWORD carries two of the four numbers, the high word first: 0x00010002 gives
            // 1.2.
            Zeile(L"Dateiversion (Zahlen): " + std::to_wstring(HIWORD(fest->dwFileVersionMS)) + L"." +
                  std::to_wstring(LOWORD(fest->dwFileVersionMS)) + L"." +
                  std::to_wstring(HIWORD(fest->dwFileVersionLS)) + L"." +
                  std::to_wstring(LOWORD(fest->dwFileVersionLS)));
            Zeile(std::wstring(L"Dateityp: ") + (fest->dwFileType == VFT_APP ? L"Anwendung" : L"anderer"));
        }
        WORD* sprachen = nullptr;
        if (VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&sprachen),
                           &laenge) &&
            laenge >= 4) {
            // The string block is named after language and code page: 0x0407 and 0x04b0 give
            // "040704b0". Only the first pair is used, and the check for 4 bytes ensures that both
            // words are there.
            const std::wstring block = Hex4(sprachen[0]) + Hex4(sprachen[1]);
            Zeile(L"Sprache: " + block);
            for (const wchar_t* name : {L"FileDescription", L"ProductName", L"FileVersion", L"ProductVersion",
                                        L"OriginalFilename", L"InternalName", L"CompanyName", L"LegalCopyright"}) {
                wchar_t* wert = nullptr;
                const std::wstring pfad = L"\\StringFileInfo\\" + block + L"\\" + name;
                if (VerQueryValueW(info.data(), pfad.c_str(), reinterpret_cast<void**>(&wert), &laenge) && wert)
                    Zeile(std::wstring(name) + L": " + wert);
                else
                    Zeile(std::wstring(name) + L": fehlt");
            }
        }
    }

    // Mapped as data: the program's code does not run, but its resources can be read.
    HMODULE modul = LoadLibraryExW(datei, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (modul == nullptr) {
        Zeile(L"Datei lässt sich nicht laden");
        return 1;
    }
    // The language the version resource itself is filed under.
    WORD sprache = 0;
    EnumResourceLanguagesW(
        modul, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1),
        [](HMODULE, LPCWSTR, LPCWSTR, WORD s, LONG_PTR ziel) -> BOOL {
            *reinterpret_cast<WORD*>(ziel) = s;
            // Stops after the first language. If there is none, sprache keeps its 0 and the line
            // reads "0000".
            return FALSE;
        },
        reinterpret_cast<LONG_PTR>(&sprache));
    Zeile(L"Sprache der Ressource: " + Hex4(sprache));
    // The icon Explorer shows is the first icon group of the file.
    std::vector<std::wstring> gruppen;
    EnumResourceNamesW(
        modul, MAKEINTRESOURCEW(14),
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR ziel) -> BOOL {
            auto& liste = *reinterpret_cast<std::vector<std::wstring>*>(ziel);
            // A name is either a number or a string. A number becomes "#" and its digits, a form
            // FindResourceW accepts, so both kinds fit one list. The text is copied because the
            // pointer is only good during the callback.
            liste.push_back(IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : name);
            return FALSE;
        },
        reinterpret_cast<LONG_PTR>(&gruppen));
    if (gruppen.empty()) {
        Zeile(L"Symbol: keins");
    } else {
        HRSRC quelle = FindResourceW(modul, gruppen[0].c_str(), MAKEINTRESOURCEW(14));
        const auto* gruppe = static_cast<const TGruppe*>(LockResource(LoadResource(modul, quelle)));
        std::wstring groessen;
        for (WORD i = 0; i < gruppe->anzahl; ++i) {
            const TGruppenEintrag& e = gruppe->eintrag[i];
            // The width is a single byte, which cannot hold 256; 0 stands for it.
            const int n = e.breite == 0 ? 256 : e.breite;
            HRSRC bildquelle = FindResourceW(modul, MAKEINTRESOURCEW(e.id), MAKEINTRESOURCEW(3));
            const DWORD bildlaenge = SizeofResource(modul, bildquelle);
            auto* bild = static_cast<BYTE*>(LockResource(LoadResource(modul, bildquelle)));
            HICON symbol = bild ? CreateIconFromResourceEx(bild, bildlaenge, TRUE, 0x00030000, n, n, 0) : nullptr;
            // Zeroed, so the clean-up below finds null handles when no icon was created or
            // GetIconInfo failed.
            ICONINFO ii{};
            BITMAP bm{};
            // An icon handle alone is not enough: its colour bitmap must also measure n x n.
            bool gut = symbol && GetIconInfo(symbol, &ii) && GetObjectW(ii.hbmColor, sizeof bm, &bm) &&
                       bm.bmWidth == n && bm.bmHeight == n;
            // GetIconInfo creates both bitmaps for the caller; DestroyIcon does not release them.
            if (ii.hbmColor) DeleteObject(ii.hbmColor);
            if (ii.hbmMask) DeleteObject(ii.hbmMask);
            if (symbol) DestroyIcon(symbol);
            // Gives a line such as "16 32 256(unlesbar)", in the order of the group's entries.
            groessen += (groessen.empty() ? L"" : L" ") + std::to_wstring(n) + (gut ? L"" : L"(unlesbar)");
        }
        Zeile(L"Symbol: " + groessen);
    }
    HRSRC manifest = FindResourceW(modul, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (manifest == nullptr) {
        Zeile(L"Manifest: keins");
    } else {
        const char* text = static_cast<const char*>(LockResource(LoadResource(modul, manifest)));
        // The resource need not end in a NUL, so its size limits what printf reads.
        std::printf("Manifest:\n%.*s\n", int(SizeofResource(modul, manifest)), text);
    }
    // Comes last because gruppe, bild and text point into the mapped module.
    FreeLibrary(modul);
    return 0;
}
