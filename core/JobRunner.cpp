#include "core/JobRunner.h"

#include <exception>
#include <utility>

namespace core {

bool RunWalled(const std::function<bool()>& job) noexcept
{
    try {
        return job && job();
    } catch (...) {
        return false;  // the job has failed; what it held was released on the way out
    }
}

CJobRunner::~CJobRunner()
{
    if (thread.joinable())
        thread.join();
}

bool CJobRunner::Start(Job job, EndedCallback onEnded)
{
    if (thread.joinable())
        return false;
    ended = false;
    result = false;
    try {
        thread = std::thread([this, work = std::move(job), callback = std::move(onEnded)] {
            result = RunWalled(work);
            ended = true;
            if (callback) {
                try {
                    callback(result);
                } catch (...) {
                    // The owner learns the end from Ended and Join as well; nothing leaves the thread.
                }
            }
        });
    } catch (const std::exception&) {
        return false;  // no thread to be had
    }
    return true;
}

bool CJobRunner::Join()
{
    if (!thread.joinable())
        return false;
    thread.join();
    return result;
}

}  // namespace core
