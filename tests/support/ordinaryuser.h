// File permissions for the calling thread as an ordinary user meets them, for one scope: a
// process of root (as the tests run) takes the file-system identity of the user nobody on this
// thread, which also drops its power to override permission bits there. A process of an ordinary
// user is one already.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

namespace zentatest {

class OrdinaryUser
{
public:
    OrdinaryUser()
    {
        if (::geteuid() != 0)
            return;
        ::setfsgid(kNobody);
        ::setfsuid(kNobody);
        // An identity that cannot be taken answers with the one in force.
        m_switched = ::setfsuid(static_cast<uid_t>(-1)) == kNobody;
    }
    ~OrdinaryUser()
    {
        if (m_switched) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    // Whether permission bits now hold for this thread.
    bool active() const { return m_switched || ::geteuid() != 0; }

private:
    static constexpr uid_t kNobody = 65534;
    bool m_switched = false;
};

} // namespace zentatest
