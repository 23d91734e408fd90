// CTxObject: names, property look-ups, setting with its hooks, deleting, walking and copying.
#include <gtest/gtest.h>

#include <string>

#include "TxObject.h"
#include "TxProperty.h"
#include "TxVariant.h"
#include "tx_test_support.h"

// Checks an object that keeps a name and a set of named properties. Properties are set by name or
// from a property object, and both ways pass through hooks that can veto the change or are told of
// it; HookObject records these calls so that their order can be compared. Walks visit the
// properties in name order, with the position kept in the object itself, not in the iterator.
// Deleting, copying and look-ups are checked against that walk and against the values read back.
TEST(TxObject, NameOf255IsTakenAnd256OrNullKeepsTheOldOne)
{
    CTxObject object;
    EXPECT_STREQ("", object.GetName());
    const std::string name255(255, 'n');
    object.SetName(name255.c_str());
    EXPECT_EQ(name255, object.GetName());
    // A name that is too long is refused whole rather than cut to 255, unlike property names,
    // which are shortened.
    object.SetName(std::string(256, 'x').c_str());
    EXPECT_EQ(name255, object.GetName());
    object.SetName(nullptr);
    EXPECT_EQ(name255, object.GetName());
}

TEST(TxObject, ReleaseToZeroDeletesAndStartsAtOne)
{
    // Made with new because the last Release deletes the object; the pointer is dead once Release
    // has answered 0.
    auto* object = new CTxObject();
    EXPECT_EQ(1, object->GetRefCount());
    EXPECT_EQ(2, object->AddRef());
    EXPECT_EQ(1, object->Release());
    EXPECT_EQ(0, object->Release());
}

TEST(TxObject, MissingPropertyGivesTheDefaultPointerItself)
{
    CTxObject object;
    CTxVariant fallback(static_cast<long>(9));
    // The caller's own pointer comes back, not a copy, so a caller can tell a missing property by
    // comparing addresses.
    EXPECT_EQ(&fallback, object.GetProperty("Height", &fallback));
    EXPECT_EQ(nullptr, object.GetProperty("Height"));
    object.SetProperty("Height", CTxVariant(static_cast<long>(4)));
    ASSERT_NE(nullptr, object.GetProperty("Height", &fallback));
    EXPECT_EQ(4u, object.GetProperty("Height", &fallback)->GetDWord());
    // Case-sensitive.
    EXPECT_EQ(&fallback, object.GetProperty("height", &fallback));
}

TEST(TxObject, WalkOrdersNamesByCodeUnit)
{
    CTxObject object;
    object.SetProperty("b", CTxVariant(1));
    object.SetProperty("a", CTxVariant(1));
    object.SetProperty("B", CTxVariant(1));
    // Capitals come before small letters: B is 0x42, a is 0x61 and b is 0x62. The order of setting
    // plays no part.
    EXPECT_EQ("B,a,b", WalkNames(object));
}

TEST(TxObject, TwoIteratorsShareTheWalk)
{
    CTxObject object;
    for (const char* name : {"a", "b", "c"})
        object.SetProperty(name, CTxVariant(1));
    CTxObjectPropIterator first(&object);
    CTxObjectPropIterator second(&object);
    EXPECT_STREQ("a", first.GetFirstProperty()->GetName());
    EXPECT_STREQ("b", first.GetNextProperty()->GetName());
    // This puts the object's shared position back on a, so the first iterator's next step gives b
    // again instead of c.
    EXPECT_STREQ("a", second.GetFirstProperty()->GetName());
    // The first walk was restarted by the second.
    EXPECT_STREQ("b", first.GetNextProperty()->GetName());
    EXPECT_STREQ("c", first.GetNextProperty()->GetName());
    EXPECT_EQ(nullptr, first.GetNextProperty());
}

TEST(TxObject, SetPropertyRunsTheHooksInOrderAndKeepsDisplayNameAndCategory)
{
    HookObject object;
    object.SetProperty("Size", CTxVariant(static_cast<long>(1)));
    object.SetPropertyDisplayName("Size", "Domino size");
    object.SetPropertyCategory("Size", "Shape");
    object.SetProperty("Size", CTxVariant(static_cast<long>(2)));
    // Four entries for two SetProperty calls: giving the display name and the category runs
    // neither hook. The value in the second hook's entry is the one already stored.
    const std::vector<std::string> expected = {"changing:Size", "changed:Size=1", "changing:Size", "changed:Size=2"};
    EXPECT_EQ(expected, object.calls);
    CTxProperty* property = object.GetPropertyObject("Size");
    EXPECT_STREQ("Domino size", property->GetDisplayName());
    EXPECT_STREQ("Shape", property->GetCategory().GetString());
}

TEST(TxObject, VetoLeavesThePropertyAndSuppressesTheNotification)
{
    HookObject object;
    // Set before the veto is switched on, so there is an old value of 1 that must survive both
    // refused changes.
    object.SetProperty("Size", CTxVariant(static_cast<long>(1)));
    object.vetoName = "Size";
    object.calls.clear();
    object.SetProperty("Size", CTxVariant(static_cast<long>(2)));
    object.SetProperty(CTxProperty("Size", CTxVariant(static_cast<long>(3))));
    EXPECT_EQ(1u, object.GetProperty("Size")->GetDWord());
    // Both ways of setting ask the first hook, and after a veto the second hook is not run.
    EXPECT_EQ((std::vector<std::string>{"changing:Size", "changing:Size"}), object.calls);
}

TEST(TxObject, AdjustedCopyIsStoredByNameButNotFromAProperty)
{
    HookObject object;
    object.adjustName = "Size";
    object.adjustTo = 42;
    // The hook changes the value on its way in: 2 is passed, 42 is stored, and the notification
    // reports 42.
    object.SetProperty("Size", CTxVariant(static_cast<long>(2)));
    EXPECT_EQ(42u, object.GetProperty("Size")->GetDWord());
    EXPECT_EQ("changed:Size=42", object.calls.back());
    // Setting from a property object stores that object's own value, so 3 stays 3 even though the
    // adjustment is still switched on.
    object.SetProperty(CTxProperty("Size", CTxVariant(static_cast<long>(3))));
    EXPECT_EQ(3u, object.GetProperty("Size")->GetDWord());
    EXPECT_EQ("changed:Size=3", object.calls.back());
}

TEST(TxObject, SettingByNameReplacesTheAllowedValuesBySetFromAProperty)
{
    CTxObject object;
    CTxVariant light("Omni");
    light.AddPossibleValue(CTxVariant("Omni"));
    light.AddPossibleValue(CTxVariant("Spotlight"));
    object.SetProperty("Light", light);
    CTxVariant plain("Spotlight");
    // The new value replaces the old one as a whole. It carries no list of allowed values, so the
    // list that came with the first value is gone.
    object.SetProperty("Light", plain);
    EXPECT_EQ(nullptr, object.GetProperty("Light")->GetPossibleValueList());
    // A property set by name without a category of its own falls under General.
    EXPECT_STREQ("General", object.GetPropertyObject("Light")->GetCategory().GetString());
}

TEST(TxObject, DeleteAnswersOneAndReadingAgainRevivesTheName)
{
    CTxObject object;
    // The answer is 1 for a missing name too, so it does not tell whether anything was deleted.
    EXPECT_EQ(1, object.DeleteProperty("Missing"));
    object.SetProperty("a", CTxVariant(1));
    object.SetProperty("b", CTxVariant(1));
    EXPECT_EQ(1, object.DeleteProperty("a"));
    EXPECT_EQ(nullptr, object.GetProperty("a"));
    EXPECT_EQ("b", WalkNames(object));
    // A deleted name can be set again and takes its sorted place in the walk, in front of b.
    object.SetProperty("a", CTxVariant(static_cast<long>(5)));
    EXPECT_EQ(5u, object.GetProperty("a")->GetDWord());
    EXPECT_EQ("a,b", WalkNames(object));
    // Display name and category of missing names: nothing happens.
    object.SetPropertyDisplayName("zz", "Z");
    object.SetPropertyCategory("zz", "Z");
    // Naming a missing property must not create it as a side effect.
    EXPECT_EQ(nullptr, object.GetPropertyObject("zz"));
}

// Adds nothing to its base; it exists so that a dynamic_cast can tell a derived copy from a plain
// one.
class DerivedObject : public CTxObject
{
};

TEST(TxObject, CopyIntoANullTargetMakesAPlainObject)
{
    DerivedObject source;
    source.SetName("Box");
    source.SetHint(0x200);
    source.SetProperty("Width", CTxVariant(2.5));
    source.SetProperty("Gone", CTxVariant(1));
    source.DeleteProperty("Gone");
    CTxObject other;
    source.SetNext(&other);

    // A null target asks Copy to create the object, and this test then owns and releases it.
    CTxObject* copy = nullptr;
    source.Copy(&copy);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(nullptr, dynamic_cast<DerivedObject*>(copy));
    EXPECT_STREQ("Box", copy->GetName());
    EXPECT_EQ(0x200u, copy->GetHint());
    // The link to the next object is not copied, so the copy stands alone even though its source
    // is linked to another object.
    EXPECT_EQ(nullptr, copy->GetNext());
    // Width alone is listed: the deleted property does not come back in the copy.
    EXPECT_EQ("Width", WalkNames(*copy));
    EXPECT_DOUBLE_EQ(2.5, copy->GetProperty("Width")->GetDouble());
    // Deep: changing the copy leaves the source alone.
    copy->SetProperty("Width", CTxVariant(1.0));
    EXPECT_DOUBLE_EQ(2.5, source.GetProperty("Width")->GetDouble());
    copy->Release();

    // With no place to put a copy, the call must simply return.
    source.Copy(nullptr);
}

TEST(TxObject, CopyPropertyListReplacesAndNotifiesInNameOrder)
{
    CTxObject source;
    // Set out of order on purpose, so that the sorted notifications below cannot come from the
    // order of insertion.
    for (const char* name : {"m", "c", "x", "a"})
        source.SetProperty(name, CTxVariant(name));
    source.DeleteProperty("x");
    HookObject target;
    target.SetProperty("old", CTxVariant(1));
    // Drops the entries made by setting old, leaving only what the copying itself reports.
    target.calls.clear();
    target.CopyPropertyList(&source);
    EXPECT_EQ("a,c,m", WalkNames(target));
    // Only the second hook runs here, once for each copied property: the first hook is not asked,
    // and the removal of old is not reported.
    EXPECT_EQ((std::vector<std::string>{"changed:a=a", "changed:c=c", "changed:m=m"}), target.calls);
    // Copying from itself keeps everything.
    target.CopyPropertyList(&target);
    // Replacing a list with itself must not empty it before it has been read.
    EXPECT_EQ("a,c,m", WalkNames(target));
}

TEST(TxObject, BaseHooksAnswerNothing)
{
    CTxObject object;
    CTxVariant value(1);
    EXPECT_EQ(nullptr, object.Execute(&value));
    EXPECT_EQ(0, object.CallExtension("Anything", nullptr, nullptr));
    EXPECT_EQ(nullptr, object.GetLinkedFileSource());
}

TEST(TxObject, LongNamesStandForTheirFirst255Characters)
{
    CTxObject object;
    const std::string longName(300, 'L');
    object.SetProperty(longName.c_str(), CTxVariant(static_cast<long>(1)));
    object.SetProperty(longName.c_str(), CTxVariant(static_cast<long>(2)));
    // Both 300-letter names are cut to the same 255 letters, so the second set overwrites the
    // first: one property remains and its value is 2.
    EXPECT_EQ(std::string(255, 'L'), WalkNames(object));
    EXPECT_EQ(2u, object.GetProperty(std::string(255, 'L').c_str())->GetDWord());
}

TEST(TxObject, LookupsDuringAWalkLeaveTheWalkAlone)
{
    CTxObject object;
    for (const char* name : {"Alpha", "Beta", "ScriptConstructorParam", "ScriptDestructorParam", "Z"})
        object.SetProperty(name, CTxVariant(name));
    std::string seen;
    CTxObjectPropIterator walk(&object);
    for (CTxProperty* property = walk.GetFirstProperty(); property != nullptr; property = walk.GetNextProperty())
    {
        // A look-up by name in the middle of a walk must find the same property object without
        // moving the walk's position, or names would be skipped or repeated.
        EXPECT_EQ(property, object.GetPropertyObject(property->GetName()));
        seen += property->GetName()[0];
    }
    // The first letters in sorted order; the two S entries are names that share the beginning
    // Script.
    EXPECT_EQ("ABSSZ", seen);
    // Only whole names match: one letter too many, a mere beginning and an empty name find
    // nothing.
    EXPECT_EQ(nullptr, object.GetPropertyObject("ScriptConstructorParamX"));
    EXPECT_EQ(nullptr, object.GetPropertyObject("Script"));
    EXPECT_EQ(nullptr, object.GetPropertyObject(""));
}
