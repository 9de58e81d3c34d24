/*
 * Names the calling thread, cutting the name to 15 bytes on every platform, not only on Linux.
 */
#include "common/thread_name.h"

#include <pthread.h>

#include <string>

namespace vortixa {

void set_current_thread_name(const char* name) {
    const std::string cut = std::string(name).substr(0, 15);
#if defined(__APPLE__)
    pthread_setname_np(cut.c_str());
#else
    pthread_setname_np(pthread_self(), cut.c_str());
#endif
}

}  // namespace vortixa
