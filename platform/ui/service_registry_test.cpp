/*
 * Checks instance lifetimes against the real root navigator: pages are pushed, popped or replaced,
 * and counters show which services were initialised, closed and destroyed. The registry is keyed
 * by type, so a template number turns one counting class into several independent services. Tests
 * write a mark into `state` and read it back after navigation: the mark means the instance was
 * kept, 0 means a fresh one. Registry and navigator are process-wide, so the fixture clears both
 * before and after each test.
 */
#include "platform/ui/service_registry.h"

#include "platform/testing/test_support.h"
#include "platform/ui/navigator.h"

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

struct Counters {
    int inits = 0;
    int closes = 0;
    int destroyed = 0;
};

// A service that counts its hooks and keeps a value that shows whether it is a fresh instance.
template <int N> class CountingService : public Service {
public:
    explicit CountingService(Counters& counters)
        : m_counters(counters) {}
    ~CountingService() override { ++m_counters.destroyed; }
    void onInit() override { ++m_counters.inits; }
    void onClose() override { ++m_counters.closes; }
    int state = 0;

private:
    // Held by reference and written in the destructor, so the counters must outlive the service.
    Counters& m_counters;
};

using Controller = CountingService<1>;
using Repository = CountingService<2>;
using LongLivedSession = CountingService<3>;
using PermanentService = CountingService<4>;
using StatusService = CountingService<5>;

// Has no Service base, so the registry stores a null service pointer for it and runs no hooks.
struct PlainValue {
    int value = 7;
};

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Navigator::root().clear();
        Registry::resetForTesting();
    }
    void TearDown() override {
        Navigator::root().clear();
        Registry::resetForTesting();
        // Leaving routes only queue the deletion of their instances; spinning the event loop here
        // runs it while the counters still exist.
        velmora::testing::spinFor(5);
    }

    // Members, so that instances destroyed after a test body still count into live objects.
    Counters controller, repo, session, permanent, status, first, second;

    static RouteId pushPage(const QString& name) {
        return Navigator::root().push({name, [] { return new QWidget; }});
    }
};

TEST_F(RegistryTest, ReplaceAllReleasesRouteInstancesButKeepsLongLivedAndPermanentOnes) {
    Registry::lazyPut<Controller>([&] { return std::make_unique<Controller>(controller); });
    Registry::lazyPut<LongLivedSession>([&] { return std::make_unique<LongLivedSession>(session); },
                                        LazyKind::reCreatable, Lifetime::longLived);
    Registry::lazyPut<StatusService>([&] { return std::make_unique<StatusService>(status); },
                                     LazyKind::once, Lifetime::longLived);
    Registry::put<PermanentService>(std::make_unique<PermanentService>(permanent));
    EXPECT_EQ(permanent.inits, 1) << "an eager registration is built and initialised at once";

    pushPage(QStringLiteral("login"));
    // All four look-ups happen under "login", but only the controller is both lazy and
    // route-scoped, so it alone becomes owned by that page.
    Registry::find<Controller>().state = 1;
    Registry::find<LongLivedSession>().state = 2;
    Registry::find<StatusService>().state = 3;
    Registry::find<PermanentService>().state = 4;

    Navigator::root().replaceAll({QStringLiteral("shell"), [] { return new QWidget; }});
    // The close hook runs during the navigation itself, so it can be checked at once, while the
    // deletion has to be waited for at the end.
    EXPECT_EQ(controller.closes, 1);
    EXPECT_FALSE(Registry::isCreated<Controller>());
    EXPECT_TRUE(Registry::isRegistered<Controller>());
    // This look-up builds a second controller, now owned by "shell", which takes `inits` from 1 to
    // 2.
    EXPECT_EQ(Registry::find<Controller>().state, 0) << "a fresh controller";
    EXPECT_EQ(controller.inits, 2) << "init runs again on the next look-up";

    EXPECT_EQ(Registry::find<LongLivedSession>().state, 2);
    EXPECT_EQ(Registry::find<StatusService>().state, 3);
    EXPECT_EQ(Registry::find<PermanentService>().state, 4);
    EXPECT_EQ(session.closes + status.closes + permanent.closes, 0);

    // The old instance is destroyed on the next event-loop pass.
    EXPECT_TRUE(velmora::testing::waitUntil([&] { return controller.destroyed == 1; }, 1000));
}

TEST_F(RegistryTest, LazyOnceIsGoneAfterItsRouteLeaves) {
    Registry::lazyPut<Repository>([&] { return std::make_unique<Repository>(repo); },
                                  LazyKind::once);
    pushPage(QStringLiteral("home"));
    const RouteId details = pushPage(QStringLiteral("details"));
    // Built while "details" is in front, so popping that page releases it although "home" stays on
    // the stack.
    EXPECT_EQ(Registry::find<Repository>().state, 0);
    EXPECT_EQ(repo.inits, 1);

    ASSERT_TRUE(Navigator::root().back());
    EXPECT_FALSE(Navigator::root().contains(details));
    EXPECT_EQ(repo.closes, 1);
    EXPECT_FALSE(Registry::isRegistered<Repository>());
    // The same missing registration gives nullptr from tryFind and an exception from find.
    EXPECT_EQ(Registry::tryFind<Repository>(), nullptr);
    EXPECT_THROW(Registry::find<Repository>(), RegistryError);
}

TEST_F(RegistryTest, InstanceBelongsToTheRouteInFrontWhenItWasBuilt) {
    Registry::lazyPut<Repository>([&] { return std::make_unique<Repository>(repo); });
    pushPage(QStringLiteral("home"));
    Registry::find<Repository>().state = 5; // built under "home"
    pushPage(QStringLiteral("details"));
    Navigator::root().back(); // "details" leaves; the instance stays
    // The owner is the id of "home", so releasing the id of "details" matches nothing.
    EXPECT_EQ(repo.closes, 0);
    EXPECT_EQ(Registry::find<Repository>().state, 5);
}

TEST_F(RegistryTest, LookUpsDuringPageBuildBelongToTheNewPage) {
    Registry::lazyPut<Controller>([&] { return std::make_unique<Controller>(controller); });
    pushPage(QStringLiteral("home"));
    // The look-up runs inside the page builder. A close counted after back() shows that the new
    // route was already current at that moment; had "home" been the owner, the count would stay 0.
    Navigator::root().push({QStringLiteral("page"), [] {
                                Registry::find<Controller>();
                                return new QWidget;
                            }});
    Navigator::root().back();
    EXPECT_EQ(controller.closes, 1);
}

TEST_F(RegistryTest, SecondRegistrationIsIgnored) {
    EXPECT_TRUE(Registry::put<Controller>(std::make_unique<Controller>(first)));
    Registry::find<Controller>().state = 1;
    // The caller has already built this instance, so put() can only drop it: `destroyed` becomes 1
    // while `inits` stays 0. The factory forms below are refused before anything is built.
    EXPECT_FALSE(Registry::put<Controller>(std::make_unique<Controller>(second)));
    bool factoryCalled = false;
    EXPECT_FALSE(Registry::lazyPut<Controller>([&] {
        factoryCalled = true;
        return std::make_unique<Controller>(second);
    }));
    EXPECT_FALSE(Registry::put<Controller>([&] {
        factoryCalled = true;
        return std::make_unique<Controller>(second);
    }));
    EXPECT_FALSE(factoryCalled);
    EXPECT_EQ(Registry::find<Controller>().state, 1);
    EXPECT_EQ(second.inits, 0);
    EXPECT_EQ(second.destroyed, 1) << "the refused instance is dropped without hooks";
}

TEST_F(RegistryTest, OptionalCollaboratorsAndPlainTypes) {
    EXPECT_FALSE(Registry::isRegistered<PlainValue>());
    EXPECT_EQ(Registry::tryFind<PlainValue>(), nullptr);
    // Returns a raw pointer, which the registry wraps in a unique_ptr just as it accepts one from
    // other factories.
    Registry::lazyPut<PlainValue>([] { return new PlainValue; });
    // For a registered lazy type tryFind builds the instance, so the find below returns the same
    // object.
    ASSERT_NE(Registry::tryFind<PlainValue>(), nullptr);
    EXPECT_EQ(Registry::find<PlainValue>().value, 7);
    EXPECT_TRUE(Registry::remove<PlainValue>());
    EXPECT_FALSE(Registry::isRegistered<PlainValue>());
}

TEST_F(RegistryTest, FactoryThatLooksItselfUpFailsInsteadOfRecursing) {
    Registry::lazyPut<PlainValue>([]() -> std::unique_ptr<PlainValue> {
        // The outer find has marked the type as being built, so this call throws. The exception
        // leaves the factory, and the outer find clears the mark and rethrows it to the test.
        Registry::find<PlainValue>();
        return std::make_unique<PlainValue>();
    });
    EXPECT_THROW(Registry::find<PlainValue>(), RegistryError);
}

TEST_F(RegistryTest, InstanceBuiltWithNoRouteIsKept) {
    Registry::lazyPut<Controller>([&] { return std::make_unique<Controller>(controller); });
    // No page has been pushed yet, so the owner is 0 and neither the push nor the replacement
    // below releases the instance.
    Registry::find<Controller>().state = 9;
    pushPage(QStringLiteral("home"));
    Navigator::root().replaceAll({QStringLiteral("other"), [] { return new QWidget; }});
    EXPECT_EQ(Registry::find<Controller>().state, 9);
}

} // namespace
} // namespace velmora::ui
