/*
 * Runs a test's work under limits like a host process's: limitHeapGrowth caps RLIMIT_DATA at the
 * process's current private memory plus an allowance, alarm(20) bounds the run's time, and
 * runWithStack runs the work on a thread with a set stack size and joins it. runWithinHostLimits
 * calls these in that order. Because the cap is measured from the moment it is set, memory used
 * earlier does not count against the allowance.
 */
#include "ResourceLimits.h"

#include <sys/resource.h>

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>

namespace ResourceLimits
{
    namespace
    {
        // The private writable memory of the process, which RLIMIT_DATA counts.
        std::size_t dataSegmentBytes()
        {
            std::ifstream status ("/proc/self/status");

            // VmData is given in kB, for example "VmData:     2048 kB"; stoul skips the spaces and
            // stops at " kB", giving 2048 * 1024 = 2097152 bytes.
            for (std::string line; std::getline (status, line);)
                if (line.rfind ("VmData:", 0) == 0)
                    return std::stoul (line.substr (7)) * 1024;

            throw std::runtime_error ("no VmData in /proc/self/status");
        }

        void* runWork (void* work)
        {
            (*static_cast<const std::function<void()>*> (work))();
            return nullptr;
        }

        void limitHeapGrowth (std::size_t bytes)
        {
            // When operator new cannot allocate under the cap, the handler ends the process with
            // exit code 3 at once; it does not throw, so nothing is unwound.
            std::set_new_handler ([]
            {
                std::fputs ("the heap outgrew its limit\n", stderr);
                std::_Exit (3);
            });

            // RLIMIT_DATA is an absolute size, so the allowance is added to today's usage. The
            // soft and hard limits are equal, so the work cannot raise the cap.
            const auto limit = static_cast<rlim_t> (dataSegmentBytes() + bytes);
            const rlimit data { limit, limit };

            if (setrlimit (RLIMIT_DATA, &data) != 0)
                throw std::runtime_error ("setrlimit failed");
        }
    }

    void runWithStack (std::size_t stackBytes, const std::function<void()>& work)
    {
        pthread_attr_t attributes;
        pthread_attr_init (&attributes);
        pthread_attr_setstacksize (&attributes, stackBytes);

        pthread_t thread;
        // pthread passes a void*, so const is cast away; runWork only calls the function through a
        // const pointer. The work is held by reference, and the join below keeps it alive until
        // the thread ends.
        const auto created = pthread_create (&thread, &attributes, runWork, const_cast<std::function<void()>*> (&work));
        pthread_attr_destroy (&attributes);

        if (created != 0)
            throw std::runtime_error ("pthread_create failed");

        pthread_join (thread, nullptr);
    }

    void runWithinHostLimits (std::size_t inputBytes, const std::function<void()>& work)
    {
        limitHeapGrowth (heapGrowthFor (inputBytes));
        alarm (20);  // SIGALRM ends a process that hangs
        runWithStack (hostStackBytes, work);
    }
}
