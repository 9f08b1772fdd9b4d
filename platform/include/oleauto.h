// OLE Automation subset: BSTR and VARIANT, enough to turn 16-bit text into ANSI.
#ifndef ORVIK_PLATFORM_OLEAUTO_H
#define ORVIK_PLATFORM_OLEAUTO_H

#ifndef ORVIK_PLATFORM_WINDOWS_H
#include "windows.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef OLECHAR* BSTR;
// A literal of OLECHARs (16-bit units here, as on the platform).
#define OLESTR(str) u##str
typedef WORD VARTYPE;
typedef LONG HRESULT;

#define S_OK ((HRESULT)0L)
// The low 16 bits are a Win32 error code: 0x57 is 87, ERROR_INVALID_PARAMETER. The cast to a
// 32-bit signed type makes the value negative even where long is 64 bits wide, which FAILED relies
// on.
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

enum VARENUM { VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_BSTR = 8 };

typedef struct tagVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    // One storage area, read through the member that vt names: VT_I4 goes with lVal, VT_BSTR with
    // bstrVal. Set vt and the member together, or a number may be taken for a pointer.
    union {
        LONG lVal;
        SHORT iVal;
        BSTR bstrVal;
        void* byref;
        LONGLONG llVal;
    };
} VARIANT, VARIANTARG;

BSTR WINAPI SysAllocString(const OLECHAR* text);
BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length);
UINT WINAPI SysStringLen(BSTR text);
void WINAPI SysFreeString(BSTR text);
void WINAPI VariantInit(VARIANTARG* variant);
HRESULT WINAPI VariantClear(VARIANTARG* variant);
HRESULT WINAPI VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE type);

#ifdef __cplusplus
}
#endif

#endif
