#pragma once

#include <thread>

namespace corvane {

// Runs a part of the program's start on a thread of its own, on another processor than the
// caller's, while the caller goes on with Qt's start; join() waits for it, and so does the end
// of the object. The part sees the C locale that the program starts in, although Qt's start
// sets the program's locale meanwhile. Qt's start also takes the launcher's startup id out of
// the environment, which the part may read at that moment: with a startup id set, the part
// runs at once instead.
class BackgroundStart {
public:
    explicit BackgroundStart(void (*part)());
    void join();

private:
    std::jthread m_thread;
};

} // namespace corvane
