// cxx_runtime.cpp - the one setting of the C++ runtime that is linked into the library.
//
// The library is built without exceptions, so the runtime's terminate handler runs only if a
// runtime function fails in a way that cannot be reported (it would abort either way). Its
// default handler prints the failing exception's demangled type, which links the whole C++
// demangler into the library: about a quarter of its size on armhf. Terminating with abort()
// alone leaves the demangler out.
#include <cstdlib>
#include <exception>

#if defined(__GLIBCXX__)
namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = std::abort;
}  // namespace __cxxabiv1
#endif
