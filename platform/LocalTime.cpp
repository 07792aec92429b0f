/*
 * Converts the system clock's time to local time and returns its year.
 */
#include "platform/LocalTime.h"

#include <ctime>

namespace cuiyu {

int currentLocalYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // tm_year counts from 1900: 126 means 2026.
    return local.tm_year + 1900;
}

}  // namespace cuiyu
