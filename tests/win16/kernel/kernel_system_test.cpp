// System facts: GetVersion, GetFreeSystemResources, the current task, CTL3D.
#include "win16/support/kernel_fixture.h"

#include <unistd.h>

namespace {

using win16_kernel_test::KernelTest;

// Reads the version, the free resources and the current task, and follows CTL3D registration.
// Version and resources start from fixed defaults, are replaced through win16::test setters and
// come back with Reset; the task comes from the process id until a test sets one. CTL3D keeps its
// state per instance and counts the register and unregister calls.
class SystemFacts : public KernelTest {};

TEST_F(SystemFacts, VersionIsThreeTenUntilSetAndAgainAfterReset)
{
    // The low byte is the major version and the high byte the minor one in binary: 0x0A03 is 3.10,
    // and 3.95 gives 0x5F03.
    EXPECT_EQ(LOWORD(GetVersion()), 0x0A03);
    // DOS 6.22 in the high word, major version in its high byte.
    EXPECT_EQ(HIWORD(GetVersion()), 0x0616);
    win16::test::SetVersion(3, 0);
    EXPECT_EQ(LOWORD(GetVersion()), 0x0003);
    win16::test::SetVersion(3, 95);
    EXPECT_EQ(LOWORD(GetVersion()), 0x5F03);
    win16::test::Reset();
    EXPECT_EQ(LOWORD(GetVersion()), 0x0A03);
}

TEST_F(SystemFacts, FreeResourcesPerKind)
{
    for (UINT kind : {GFSR_SYSTEMRESOURCES, GFSR_GDIRESOURCES, GFSR_USERRESOURCES})
        EXPECT_EQ(GetFreeSystemResources(kind), 90u) << "kind " << kind;
    win16::test::SetFreeResources(GFSR_GDIRESOURCES, 11);
    EXPECT_EQ(GetFreeSystemResources(GFSR_SYSTEMRESOURCES), 90u);
    EXPECT_EQ(GetFreeSystemResources(GFSR_GDIRESOURCES), 11u);
    EXPECT_EQ(GetFreeSystemResources(GFSR_USERRESOURCES), 90u);
    // 3 is none of the three kinds, and an unknown kind gives 0, not the default of 90.
    EXPECT_EQ(GetFreeSystemResources(3), 0u);
    win16::test::Reset();
    EXPECT_EQ(GetFreeSystemResources(GFSR_GDIRESOURCES), 90u);
}

TEST_F(SystemFacts, CurrentTaskComesFromThePidUnlessSet)
{
    const HTASK own = GetCurrentTask();
    EXPECT_NE(own, 0);
    const auto low = static_cast<HTASK>(::getpid() & 0xFFFF);
    // A task handle has 16 bits, so process id 70000 becomes 4464. An id such as 65536 would
    // become 0, which is no task, and 0xFFFF takes its place.
    EXPECT_EQ(own, low != 0 ? low : 0xFFFF);
    EXPECT_EQ(GetCurrentTask(), own) << "stable";
    EXPECT_TRUE(IsTask(own));
    EXPECT_FALSE(IsTask(0));
    EXPECT_FALSE(IsTask(static_cast<HTASK>(own + 1)));

    win16::test::SetCurrentTaskId(123);
    EXPECT_EQ(GetCurrentTask(), 123);
    EXPECT_TRUE(IsTask(123));
    // Zero removes the override, and the handle from the process id returns.
    win16::test::SetCurrentTaskId(0);
    EXPECT_EQ(GetCurrentTask(), own);
}

class Ctl3d : public KernelTest {};

TEST_F(Ctl3d, RegisterOncePerInstanceThenSubclassAndUnregister)
{
    EXPECT_FALSE(Ctl3dAutoSubclass(0x200)) << "subclassing needs registration first";
    EXPECT_TRUE(Ctl3dRegister(0x200));
    EXPECT_FALSE(Ctl3dRegister(0x200)) << "second registration of one instance";
    EXPECT_TRUE(win16::test::Ctl3dRegistered(0x200));
    EXPECT_FALSE(win16::test::Ctl3dAutoSubclassed(0x200));
    EXPECT_TRUE(Ctl3dAutoSubclass(0x200));
    EXPECT_TRUE(win16::test::Ctl3dAutoSubclassed(0x200));
    EXPECT_FALSE(win16::test::Ctl3dRegistered(0x201));

    EXPECT_TRUE(Ctl3dUnregister(0x200));
    EXPECT_FALSE(win16::test::Ctl3dRegistered(0x200));
    // Unregistering drops the subclassing mark as well.
    EXPECT_FALSE(win16::test::Ctl3dAutoSubclassed(0x200));
    EXPECT_FALSE(Ctl3dUnregister(0x200)) << "unregistering an unregistered instance";
    // Refused calls count too: one of the two registrations and one of the two unregistrations
    // failed.
    EXPECT_EQ(win16::test::Ctl3dRegisterCalls(), 2u);
    EXPECT_EQ(win16::test::Ctl3dUnregisterCalls(), 2u);
}

TEST_F(Ctl3d, NoInstanceCannotRegisterAndResetForgetsAll)
{
    EXPECT_FALSE(Ctl3dRegister(0));
    EXPECT_TRUE(Ctl3dRegister(0x300));
    win16::test::Reset();
    EXPECT_FALSE(win16::test::Ctl3dRegistered(0x300));
    EXPECT_EQ(win16::test::Ctl3dRegisterCalls(), 0u);
    EXPECT_EQ(win16::test::Ctl3dUnregisterCalls(), 0u);
}

}  // namespace
