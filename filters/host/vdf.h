// Our declarations of the host program's filter interface, as plug-ins and our own filter host
// use it. The host loads our DLLs unchanged, so every record here has the host's binary layout
// on x86 and x64 Windows. The native Linux build keeps the same field order, with fixed-width
// 32-bit types wherever the host uses `long` (32 bits on Windows).
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#define VDF_CDECL __cdecl
#define VDF_EXPORT
#else
using HWND = void*;
using HMODULE = void*;
using HDC = void*;
#define VDF_CDECL
#define VDF_EXPORT __attribute__((visibility("default")))
#endif

using Pixel32 = std::uint32_t;

struct FilterModule;
struct FilterDefinition;
struct FilterActivation;
struct FilterFunctions;
struct FilterStateInfo;
struct CScriptObject;
class IFilterPreview;
class IScriptInterpreter;

// Frame buffer. The host's bitmap class has virtual functions, so a vtable pointer comes first;
// plug-ins only read the data fields. `data` points at the picture's bottom row and each next
// row, `pitch` bytes on, lies one row higher.
struct VFBitmap {
    const void* vtable;
    Pixel32* data;
    Pixel32* palette;
    std::int32_t depth;
    std::int32_t w, h;
    std::ptrdiff_t pitch;
    std::ptrdiff_t modulo; // pitch less 4 * w
    std::int32_t size;
    std::int32_t offset;
    std::uint32_t flags;
    HDC hdc;
};

struct FilterActivation {
    FilterDefinition* filter;
    void* filter_data;
    VFBitmap* dst; // references in the host's declaration: pointers in memory
    VFBitmap* src;
    VFBitmap* reserved0;
    VFBitmap* last;
    std::uint32_t x1, y1, x2, y2;
    FilterStateInfo* pfsi;
    IFilterPreview* ifp;
};

using FilterModuleInitProc = int(VDF_CDECL*)(FilterModule*, const FilterFunctions*, int& vdfd_ver,
                                             int& vdfd_compat);
using FilterModuleDeinitProc = void(VDF_CDECL*)(FilterModule*, const FilterFunctions*);

struct FilterModule {
    FilterModule* next;
    FilterModule* prev;
    HMODULE hInstModule;
    FilterModuleInitProc initProc;
    FilterModuleDeinitProc deinitProc;
};

using FilterInitProc = int(VDF_CDECL*)(FilterActivation*, const FilterFunctions*);
using FilterDeinitProc = void(VDF_CDECL*)(FilterActivation*, const FilterFunctions*);
using FilterRunProc = int(VDF_CDECL*)(const FilterActivation*, const FilterFunctions*);
using FilterParamProc = std::int32_t(VDF_CDECL*)(FilterActivation*, const FilterFunctions*);
using FilterConfigProc = int(VDF_CDECL*)(FilterActivation*, const FilterFunctions*, HWND parent);
using FilterStringProc = void(VDF_CDECL*)(const FilterActivation*, const FilterFunctions*,
                                          char* buf);
using FilterStartProc = int(VDF_CDECL*)(FilterActivation*, const FilterFunctions*);
using FilterEndProc = int(VDF_CDECL*)(FilterActivation*, const FilterFunctions*);
using FilterScriptStrProc = bool(VDF_CDECL*)(FilterActivation*, const FilterFunctions*, char* buf,
                                             int buflen);
using FilterStringProc2 = void(VDF_CDECL*)(const FilterActivation*, const FilterFunctions*,
                                           char* buf, int maxlen);
using FilterSerialize = int(VDF_CDECL*)(FilterActivation*, const FilterFunctions*, char* buf,
                                        int maxbuf);
using FilterDeserialize = void(VDF_CDECL*)(FilterActivation*, const FilterFunctions*,
                                           const char* buf, int maxbuf);
using FilterCopy = void(VDF_CDECL*)(FilterActivation*, const FilterFunctions*, void* dst);

// The filter text the host's list shows after the name is at most this many bytes.
constexpr int kStringProcBufferSize = 80;

struct FilterDefinition {
    FilterDefinition* next;
    FilterDefinition* prev;
    FilterModule* module;
    const char* name;
    const char* desc;
    const char* maker;
    void* private_data;
    std::int32_t inst_data_size;
    FilterInitProc initProc;
    FilterDeinitProc deinitProc;
    FilterRunProc runProc;
    FilterParamProc paramProc;
    FilterConfigProc configProc;
    FilterStringProc stringProc;
    FilterStartProc startProc;
    FilterEndProc endProc;
    CScriptObject* script_obj;
    FilterScriptStrProc fssProc;
    // The long form (interface version 8) adds these four.
    FilterStringProc2 stringProc2;
    FilterSerialize serializeProc;
    FilterDeserialize deserializeProc;
    FilterCopy copyProc;
};

// Size of the definition a plug-in registers: the short form ends after fssProc.
constexpr int kFilterDefinitionShortSize =
    static_cast<int>(offsetof(FilterDefinition, stringProc2));
constexpr int kFilterDefinitionLongSize = static_cast<int>(sizeof(FilterDefinition));

struct FilterVTbls;

struct FilterFunctions {
    FilterDefinition*(VDF_CDECL* addFilter)(FilterModule*, FilterDefinition*, int fd_len);
    void(VDF_CDECL* removeFilter)(FilterDefinition*);
    bool(VDF_CDECL* isFPUEnabled)();
    bool(VDF_CDECL* isMMXEnabled)();
    void(VDF_CDECL* InitVTables)(FilterVTbls*);
    void(VDF_CDECL* ExceptOutOfMemory)();
    void(VDF_CDECL* Except)(const char* format, ...);
    std::int32_t(VDF_CDECL* getCPUFlags)();
    std::int32_t(VDF_CDECL* getHostVersionInfo)(char* buffer, int len);
};

using FilterPreviewButtonCallback = void(VDF_CDECL*)(bool enabled, void* data);
using FilterPreviewSampleCallback = void(VDF_CDECL*)(VFBitmap* frame, std::int32_t frame_number,
                                                     std::int32_t frame_count, void* data);

// The host's preview object. Only the order of the virtual functions matters: it is the
// host's vtable layout (member functions use the platform's member calling convention).
class IFilterPreview {
  public:
    virtual void SetButtonCallback(FilterPreviewButtonCallback, void*) = 0;
    virtual void SetSampleCallback(FilterPreviewSampleCallback, void*) = 0;
    virtual bool isPreviewEnabled() = 0;
    virtual void Toggle(HWND dialog) = 0;
    virtual void Display(HWND dialog, bool show) = 0;
    virtual void RedoFrame() = 0;
    virtual void RedoSystem() = 0;
    virtual void UndoSystem() = 0;
    virtual void InitButton(HWND button) = 0;
    virtual void Close() = 0;
    virtual bool SampleCurrentFrame() = 0;
    virtual std::int32_t SampleFrames() = 0;

  protected:
    ~IFilterPreview() = default; // the host owns it; plug-ins never delete it
};

// Script values and objects, as the host's script interpreter hands them to a script function.
enum ScriptValueType : std::int32_t {
    kScriptVoid = 0,
    kScriptInt = 1,
};

struct CScriptValue {
    std::int32_t type; // kScriptInt for the integer arguments of a Config call
    CScriptObject* thisPtr;
    union {
        int i;
        char** s;
        void* p;
    } u;
    void* lpVoid;
};

using ScriptFunctionPtr = void(VDF_CDECL*)(IScriptInterpreter*, void* fa, CScriptValue* argv,
                                           int argc);

struct ScriptFunctionDef {
    ScriptFunctionPtr func_ptr;
    const char* name;
    const char* arg_list; // "0" (returns nothing) then one "i" per integer argument
};

struct ScriptObjectDef;
using ScriptObjectLookup = void*;

struct CScriptObject {
    ScriptObjectLookup Lookup;
    ScriptFunctionDef* func_list; // ends with an all-null entry
    ScriptObjectDef* obj_list;
};

// Binary layout the host relies on. The x86 numbers are checked where they apply (win32 build).
#if defined(_WIN32) && !defined(_WIN64)
static_assert(kFilterDefinitionShortSize == 72, "short filter definition is 72 bytes on x86");
static_assert(kFilterDefinitionLongSize == 88, "long filter definition is 88 bytes on x86");
static_assert(sizeof(VFBitmap) == 48, "VFBitmap layout on x86");
static_assert(offsetof(VFBitmap, pitch) == 24 && offsetof(VFBitmap, hdc) == 44, "VFBitmap on x86");
static_assert(sizeof(FilterActivation) == 48, "FilterActivation layout on x86");
static_assert(offsetof(FilterActivation, ifp) == 44, "FilterActivation layout on x86");
static_assert(sizeof(FilterFunctions) == 36, "FilterFunctions layout on x86");
static_assert(sizeof(FilterModule) == 20, "FilterModule layout on x86");
static_assert(sizeof(CScriptValue) == 16 && offsetof(CScriptValue, u) == 8, "CScriptValue on x86");
static_assert(sizeof(ScriptFunctionDef) == 12 && sizeof(CScriptObject) == 12, "script objects");
#endif
#if defined(_WIN64)
static_assert(kFilterDefinitionShortSize == 144 && kFilterDefinitionLongSize == 176,
              "filter definition layout on x64");
static_assert(sizeof(VFBitmap) == 80 && offsetof(VFBitmap, pitch) == 40, "VFBitmap on x64");
static_assert(sizeof(FilterActivation) == 80, "FilterActivation layout on x64");
static_assert(sizeof(CScriptValue) == 32 && offsetof(CScriptValue, u) == 16, "CScriptValue on x64");
#endif
