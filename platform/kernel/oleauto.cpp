// BSTR and VARIANT: length-prefixed 16-bit strings and the one conversion the program needs.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A BSTR points just past a 32-bit byte count; the text ends in a NUL unit
// that the count leaves out.
const size_t k_prefix = sizeof(uint32_t);

// The block is laid out as count, text, terminator. For 3 units the text takes 6 bytes, so 4 + 6 +
// 2 = 12 bytes are allocated, the count holds 6, and the caller gets the address 4 bytes into the
// block. A null result means the length was too large or malloc failed.
BSTR allocate(const OLECHAR* text, UINT length) {
    // Keeps the whole block size within 32 bits, so the byte count stored below cannot wrap. The
    // largest length accepted is 2147483644 units.
    if (length > (UINT32_MAX - k_prefix - sizeof(OLECHAR)) / sizeof(OLECHAR))
        return nullptr;
    const size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
    char* block = static_cast<char*>(std::malloc(k_prefix + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const uint32_t count = static_cast<uint32_t>(bytes);
    std::memcpy(block, &count, k_prefix);
    // Without a source text the units are zeroed, so the caller gets a buffer of the requested
    // length to fill in.
    if (text)
        std::memcpy(block + k_prefix, text, bytes);
    else
        std::memset(block + k_prefix, 0, bytes);
    std::memset(block + k_prefix + bytes, 0, sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(block + k_prefix);
}

uint32_t byte_length(BSTR text) {
    uint32_t count;
    // Valid only for a pointer that allocate returned, since the count is read from the bytes in
    // front of the text.
    std::memcpy(&count, reinterpret_cast<const char*>(text) - k_prefix, k_prefix);
    return count;
}

}  // namespace

extern "C" {

BSTR WINAPI SysAllocString(const OLECHAR* text) {
    if (text == nullptr)
        return nullptr;
    UINT length = 0;
    while (text[length] != 0)
        ++length;
    return allocate(text, length);
}

// Takes exactly `length` units and does not stop at a NUL, so embedded NULs are kept.
BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length) {
    return allocate(text, length);
}

// Null counts as an empty string. Otherwise the length comes from the prefix, not from a scan for
// the terminator.
UINT WINAPI SysStringLen(BSTR text) {
    return text ? byte_length(text) / sizeof(OLECHAR) : 0;
}

// malloc's own address lies before the prefix, so the pointer must be moved back before it is
// freed.
void WINAPI SysFreeString(BSTR text) {
    if (text)
        std::free(reinterpret_cast<char*>(text) - k_prefix);
}

// Overwrites the type without releasing anything, so a variant that owns a string must go through
// VariantClear instead.
void WINAPI VariantInit(VARIANTARG* variant) {
    if (variant == nullptr)
        return;
    variant->vt = VT_EMPTY;
    variant->wReserved1 = variant->wReserved2 = variant->wReserved3 = 0;
}

HRESULT WINAPI VariantClear(VARIANTARG* variant) {
    if (variant == nullptr)
        return E_INVALIDARG;
    switch (variant->vt) {
        case VT_BSTR:
            SysFreeString(variant->bstrVal);
            variant->bstrVal = nullptr;
            break;
        case VT_EMPTY:
        case VT_NULL:
        case VT_I2:
        case VT_I4:
            break;
        // A type not handled here leaves the variant exactly as it was.
        default:
            return DISP_E_BADVARTYPE;
    }
    variant->vt = VT_EMPTY;
    return S_OK;
}

HRESULT WINAPI VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE type) {
    (void)flags;
    if (dest == nullptr || source == nullptr)
        return E_INVALIDARG;
    // Only a value already of the wanted type is "converted": a copy of it.
    if (source->vt != type)
        return DISP_E_TYPEMISMATCH;
    VARIANTARG result;
    VariantInit(&result);
    result.vt = type;
    switch (type) {
        case VT_EMPTY:
        case VT_NULL:
            break;
        case VT_I2:
            result.iVal = source->iVal;
            break;
        case VT_I4:
            result.lVal = source->lVal;
            break;
        case VT_BSTR:
            result.bstrVal = nullptr;
            if (source->bstrVal) {
                // Source and result each own their string. The length is taken from the prefix so
                // that text after an embedded NUL is copied too.
                result.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
                if (!result.bstrVal)
                    return E_OUTOFMEMORY;
            }
            break;
        default:
            return DISP_E_TYPEMISMATCH;
    }
    // Built aside first, so that converting a variant onto itself stays sound.
    HRESULT cleared = VariantClear(dest);
    // The old value of `dest` could not be released, so `dest` is kept and the copy just built is
    // dropped.
    if (FAILED(cleared)) {
        VariantClear(&result);
        return cleared;
    }
    *dest = result;
    return S_OK;
}

}  // extern "C"
