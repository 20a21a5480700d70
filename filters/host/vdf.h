// Our declarations of the host program's filter interface, as plug-ins and our own filter host
// use it. The host loads our DLLs unchanged, so every record here has the host's binary layout
// on x86 and x64 Windows. The native Linux builds keep the same field order, with fixed-width
// 32-bit types wherever the host uses `long` (32 bits on Windows), so a 64-bit Linux build has
// the x64 layout and a 32-bit one the x86 layout.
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
    std::ptrdiff_t size;   // pitch * h
    std::ptrdiff_t offset;
    std::uint32_t flags;
    HDC hdc;
};

// Where the host is in the clip; handed over as `pfsi` for runProc.
struct FilterStateInfo {
    std::int32_t lCurrentFrame;
    std::int32_t lMicrosecsPerFrame;
    std::int32_t lCurrentSourceFrame;
    std::int32_t lMicrosecsPerSrcFrame;
    std::int32_t lSourceFrameMS;
    std::int32_t lDestFrameMS;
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

// Every member starts empty, so a plug-in names only the ones it has:
//   FilterDefinition d = {.name = "...", .runProc = my_run};
struct FilterDefinition {
    FilterDefinition* next{};
    FilterDefinition* prev{};
    FilterModule* module{};
    const char* name{};
    const char* desc{};
    const char* maker{};
    void* private_data{};
    std::int32_t inst_data_size{};
    FilterInitProc initProc{};
    FilterDeinitProc deinitProc{};
    FilterRunProc runProc{};
    FilterParamProc paramProc{};
    FilterConfigProc configProc{};
    FilterStringProc stringProc{};
    FilterStartProc startProc{};
    FilterEndProc endProc{};
    CScriptObject* script_obj{};
    FilterScriptStrProc fssProc{};
    // The long form (interface version 8) adds these four.
    FilterStringProc2 stringProc2{};
    FilterSerialize serializeProc{};
    FilterDeserialize deserializeProc{};
    FilterCopy copyProc{};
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
// The host program passes an integer argument as kScriptInt; some other hosts pass kScriptLong.
enum ScriptValueType : std::int32_t {
    kScriptVoid = 0,
    kScriptInt = 1,
    kScriptPointerToInt = 2,
    kScriptString = 3,
    kScriptArray = 4,
    kScriptObject = 5,
    kScriptFunctionName = 6,
    kScriptFunction = 7,
    kScriptVariable = 8,
    kScriptLong = 9,
    kScriptDouble = 10,
};

// One argument: its type, the object it belongs to, and an 8-byte value. Nothing follows the
// value: arrays of arguments step by exactly this size (24 bytes on x64, 16 on x86).
struct CScriptValue {
    std::int32_t type;
    CScriptObject* thisPtr;
    union {
        int i;
        std::int64_t l;
        double d;
        char** s;
    } u;
};

using ScriptFunctionPtr = void(VDF_CDECL*)(IScriptInterpreter*, void* fa, CScriptValue* argv,
                                           int argc);

struct ScriptFunctionDef {
    ScriptFunctionPtr func_ptr;
    const char* name{};
    const char* arg_list; // "0" (returns nothing) then one "i" per integer argument
};

struct ScriptObjectDef;
using ScriptObjectLookup = void*;

struct CScriptObject {
    ScriptObjectLookup Lookup;
    ScriptFunctionDef* func_list; // ends with an all-null entry
    ScriptObjectDef* obj_list;
};

// Binary layout the host relies on, on each width.
#define VDF_LAYOUT(expr) static_assert(expr, #expr)
#if UINTPTR_MAX == 0xFFFFFFFFu // x86
VDF_LAYOUT(kFilterDefinitionShortSize == 72 && kFilterDefinitionLongSize == 88);
VDF_LAYOUT(offsetof(FilterDefinition, inst_data_size) == 28);
VDF_LAYOUT(offsetof(FilterDefinition, initProc) == 32);
VDF_LAYOUT(offsetof(FilterDefinition, script_obj) == 64 &&
           offsetof(FilterDefinition, fssProc) == 68);
VDF_LAYOUT(offsetof(FilterDefinition, copyProc) == 84);
VDF_LAYOUT(sizeof(VFBitmap) == 48 && offsetof(VFBitmap, data) == 4);
VDF_LAYOUT(offsetof(VFBitmap, w) == 16 && offsetof(VFBitmap, h) == 20);
VDF_LAYOUT(offsetof(VFBitmap, pitch) == 24 && offsetof(VFBitmap, modulo) == 28);
VDF_LAYOUT(offsetof(VFBitmap, size) == 32 && offsetof(VFBitmap, offset) == 36);
VDF_LAYOUT(offsetof(VFBitmap, flags) == 40 && offsetof(VFBitmap, hdc) == 44);
VDF_LAYOUT(sizeof(FilterActivation) == 48 && offsetof(FilterActivation, dst) == 8);
VDF_LAYOUT(offsetof(FilterActivation, src) == 12 && offsetof(FilterActivation, x1) == 24);
VDF_LAYOUT(offsetof(FilterActivation, pfsi) == 40 && offsetof(FilterActivation, ifp) == 44);
VDF_LAYOUT(sizeof(FilterFunctions) == 36 && offsetof(FilterFunctions, isMMXEnabled) == 12);
VDF_LAYOUT(sizeof(FilterModule) == 20 && offsetof(FilterModule, hInstModule) == 8);
VDF_LAYOUT(sizeof(FilterStateInfo) == 24);
VDF_LAYOUT(sizeof(CScriptValue) == 16 && offsetof(CScriptValue, thisPtr) == 4);
VDF_LAYOUT(offsetof(CScriptValue, u) == 8);
VDF_LAYOUT(sizeof(ScriptFunctionDef) == 12 && offsetof(ScriptFunctionDef, arg_list) == 8);
VDF_LAYOUT(sizeof(CScriptObject) == 12 && offsetof(CScriptObject, func_list) == 4);
#else // x64
VDF_LAYOUT(kFilterDefinitionShortSize == 144 && kFilterDefinitionLongSize == 176);
VDF_LAYOUT(offsetof(FilterDefinition, inst_data_size) == 56);
VDF_LAYOUT(offsetof(FilterDefinition, initProc) == 64);
VDF_LAYOUT(offsetof(FilterDefinition, script_obj) == 128);
VDF_LAYOUT(offsetof(FilterDefinition, fssProc) == 136);
VDF_LAYOUT(offsetof(FilterDefinition, copyProc) == 168);
VDF_LAYOUT(sizeof(VFBitmap) == 88 && offsetof(VFBitmap, data) == 8);
VDF_LAYOUT(offsetof(VFBitmap, w) == 28 && offsetof(VFBitmap, h) == 32);
VDF_LAYOUT(offsetof(VFBitmap, pitch) == 40 && offsetof(VFBitmap, modulo) == 48);
VDF_LAYOUT(offsetof(VFBitmap, size) == 56 && offsetof(VFBitmap, offset) == 64);
VDF_LAYOUT(offsetof(VFBitmap, flags) == 72 && offsetof(VFBitmap, hdc) == 80);
VDF_LAYOUT(sizeof(FilterActivation) == 80 && offsetof(FilterActivation, dst) == 16);
VDF_LAYOUT(offsetof(FilterActivation, src) == 24 && offsetof(FilterActivation, x1) == 48);
VDF_LAYOUT(offsetof(FilterActivation, pfsi) == 64 && offsetof(FilterActivation, ifp) == 72);
VDF_LAYOUT(sizeof(FilterFunctions) == 72 && offsetof(FilterFunctions, isMMXEnabled) == 24);
VDF_LAYOUT(sizeof(FilterModule) == 40 && offsetof(FilterModule, hInstModule) == 16);
VDF_LAYOUT(sizeof(FilterStateInfo) == 24);
VDF_LAYOUT(sizeof(CScriptValue) == 24 && offsetof(CScriptValue, thisPtr) == 8);
VDF_LAYOUT(offsetof(CScriptValue, u) == 16);
VDF_LAYOUT(sizeof(ScriptFunctionDef) == 24 && offsetof(ScriptFunctionDef, arg_list) == 16);
VDF_LAYOUT(sizeof(CScriptObject) == 24 && offsetof(CScriptObject, func_list) == 8);
#endif
#undef VDF_LAYOUT
