#include "Tarnvale.Common/BitUtils.h"

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Common::BitUtils {

int32_t DivRoundUp(int32_t value, int32_t divisor) {
    if (divisor <= 0) {
        throw ArgumentOutOfRangeException("Specified argument was out of the range of valid values. (Parameter 'divisor')");
    }
    // In 64 bits the sum cannot overflow, and with a positive divisor the
    // quotient always fits back into 32 bits.
    int64_t sum = static_cast<int64_t>(value) + divisor - 1;
    return static_cast<int32_t>(sum / divisor);
}

} // namespace Tarnvale::Common::BitUtils
