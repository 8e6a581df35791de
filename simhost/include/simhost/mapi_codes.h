// MAPI result codes. Failures share the facility-4 (interface) range; the few that
// equal a general COM code are defined as that code, as the platform does.
#pragma once

#include "simhost/wintypes.h"

namespace simhost::mapi_detail {
constexpr SCODE make_error(uint32_t code) { return static_cast<SCODE>(0x80040000u | code); }
constexpr SCODE make_warning(uint32_t code) { return static_cast<SCODE>(0x00040000u | code); }
}  // namespace simhost::mapi_detail

inline constexpr SCODE SUCCESS_SUCCESS = 0;

inline constexpr SCODE MAPI_E_CALL_FAILED = E_FAIL;
inline constexpr SCODE MAPI_E_NOT_ENOUGH_MEMORY = E_OUTOFMEMORY;
inline constexpr SCODE MAPI_E_INVALID_PARAMETER = E_INVALIDARG;
inline constexpr SCODE MAPI_E_INTERFACE_NOT_SUPPORTED = E_NOINTERFACE;
inline constexpr SCODE MAPI_E_NO_ACCESS = E_ACCESSDENIED;

inline constexpr SCODE MAPI_E_NO_SUPPORT = simhost::mapi_detail::make_error(0x102);
inline constexpr SCODE MAPI_E_OBJECT_DELETED = simhost::mapi_detail::make_error(0x10A);
inline constexpr SCODE MAPI_E_NOT_FOUND = simhost::mapi_detail::make_error(0x10F);
inline constexpr SCODE MAPI_E_TOO_COMPLEX = simhost::mapi_detail::make_error(0x117);
inline constexpr SCODE MAPI_E_CORRUPT_DATA = simhost::mapi_detail::make_error(0x11B);
inline constexpr SCODE MAPI_E_INVALID_TYPE = simhost::mapi_detail::make_error(0x302);
inline constexpr SCODE MAPI_E_TABLE_TOO_BIG = simhost::mapi_detail::make_error(0x403);
inline constexpr SCODE MAPI_E_INVALID_BOOKMARK = simhost::mapi_detail::make_error(0x405);

// A call that did most of its work: some values came back as PT_ERROR.
inline constexpr SCODE MAPI_W_ERRORS_RETURNED = simhost::mapi_detail::make_warning(0x380);
