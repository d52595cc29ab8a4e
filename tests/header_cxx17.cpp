// The public header compiles as C++17 and gives C++ callers the same records as C callers.
#include "dectlia.h"

static_assert(sizeof(LiaCashView) == 11);
static_assert(sizeof(st_DectDevEntity) == 34);
static_assert(sizeof(st_DectTimeDate) == 5);

int main() {
    ListAccessParam param{};
    return param.u8_Result;
}
