// The Group Policy template, read by its structure (no Group Policy editor runs here): the
// policies administrators set must be the ones the programs read, with the settings model's
// values, and every text and presentation they name must exist.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "device/ChangePolicy.h"
#include "support/Files.h"
#include "tests/support/Xml.h"

namespace
{
class PolicyTemplateTest : public ::testing::Test
{
protected:
    // Fails the test if either file does not parse. Strings and presentations are indexed by id
    // and policies by name; a repeated key keeps the last element.
    void SetUp() override
    {
        std::wstring error;
        ASSERT_TRUE(ReadXml(OwnFolder() + QUORVEX_ADMX_FROM_TEST, admx, error)) << Narrow(error);
        ASSERT_TRUE(ReadXml(OwnFolder() + QUORVEX_ADML_FROM_TEST, adml, error)) << Narrow(error);
        const XmlElement* resources = adml.Child(L"resources");
        ASSERT_TRUE(resources);
        for (const XmlElement* table : resources->Children(L"stringTable"))
            for (const XmlElement* text : table->Children(L"string"))
                strings[text->Attribute(L"id")] = text->text;
        for (const XmlElement* table : resources->Children(L"presentationTable"))
            for (const XmlElement* presentation : table->Children(L"presentation"))
                presentations[presentation->Attribute(L"id")] = presentation;
        for (const XmlElement* policy : Section(L"policies", L"policy"))
            policies[policy->Attribute(L"name")] = policy;
    }

    // Returns the named items of a top-level section, or an empty list when the template has no
    // such section.
    std::vector<const XmlElement*> Section(const wchar_t* section, const wchar_t* item) const
    {
        const XmlElement* found = admx.Child(section);
        return found ? found->Children(item) : std::vector<const XmlElement*>{};
    }
    // The text a reference such as "$(string.gps)" names; empty when it names none.
    std::wstring Text(const std::wstring& reference) const
    {
        // "$(string.gps)" is 13 characters with a 9-character prefix, so substr(9, 13 - 9 - 1)
        // gives "gps". Anything without the prefix and a closing parenthesis yields empty text.
        const std::wstring prefix = L"$(string.";
        if (reference.rfind(prefix, 0) != 0 || reference.back() != L')')
            return L"";
        const auto found =
            strings.find(reference.substr(prefix.size(), reference.size() - prefix.size() - 1));
        return found == strings.end() ? L"" : found->second;
    }
    std::wstring ParentOf(const XmlElement& element) const
    {
        const XmlElement* parent = element.Child(L"parentCategory");
        return parent ? parent->Attribute(L"ref") : L"";
    }

    XmlElement admx;
    XmlElement adml;
    std::map<std::wstring, std::wstring> strings;
    std::map<std::wstring, const XmlElement*> presentations;
    std::map<std::wstring, const XmlElement*> policies;
};

// Walks the whole tree depth-first, gathering every attribute value that starts with "$(".
void CollectReferences(const XmlElement& element, std::vector<std::wstring>& references)
{
    for (const auto& [name, value] : element.attributes)
        if (value.rfind(L"$(", 0) == 0)
            references.push_back(value);
    for (const XmlElement& child : element.children)
        CollectReferences(child, references);
}

// Registry keys are not case-sensitive.
bool SameKey(const std::wstring& a, const std::wstring& b)
{
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}
} // namespace

TEST_F(PolicyTemplateTest, EveryTextAndPresentationItNamesExists)
{
    std::vector<std::wstring> references;
    CollectReferences(admx, references);
    ASSERT_FALSE(references.empty());
    // Only string and presentation references are allowed; any other "$(" value fails the match.
    const std::wregex reference(L"\\$\\((string|presentation)\\.([^)]+)\\)");
    for (const std::wstring& text : references)
    {
        std::wsmatch match;
        ASSERT_TRUE(std::regex_match(text, match, reference)) << Narrow(text);
        if (match[1] == L"string")
            EXPECT_FALSE(Text(text).empty()) << "no text for " << Narrow(text);
        else
            EXPECT_TRUE(presentations.count(match[2])) << "no presentation " << Narrow(text);
    }
    // Each box of a presentation belongs to an element of its policy.
    for (const auto& [name, policy] : policies)
    {
        // Policies with no presentation attribute, or whose name has no presentation with the same
        // id, are skipped. For the rest, each box's refId must be an element id of that policy.
        const std::wstring presentation = policy->Attribute(L"presentation");
        if (presentation.empty() || !presentations.count(name))
            continue;
        std::set<std::wstring> ids;
        if (const XmlElement* elements = policy->Child(L"elements"))
            for (const XmlElement& element : elements->children)
                ids.insert(element.Attribute(L"id"));
        for (const XmlElement& box : presentations.at(name)->children)
            EXPECT_TRUE(ids.count(box.Attribute(L"refId"))) << Narrow(name);
    }
}

// The two switches under the policy key: the technicians' lock, which both programs read in
// either hive, and the service's report-only mode, the machine's alone.
TEST_F(PolicyTemplateTest, TheSwitchesAreTheValuesTheProgramsRead)
{
    // The technicians' lock sits under the product's top category and applies to both hives. The
    // report-only switch sits under the vehicle settings and is machine-only.
    const struct
    {
        const wchar_t* value;
        const wchar_t* policyClass;
        const wchar_t* category;
    } switches[] = {
        {kReadOnlyValue, L"Both", L"QuorvexUtility"},
        {kReportOnlyValue, L"Machine", L"VehicleSettings"},
    };
    for (const auto& expected : switches)
    {
        SCOPED_TRACE(Narrow(expected.value));
        ASSERT_TRUE(policies.count(expected.value));
        const XmlElement& policy = *policies.at(expected.value);
        EXPECT_EQ(policy.Attribute(L"class"), expected.policyClass);
        EXPECT_TRUE(SameKey(policy.Attribute(L"key"), kPolicyKey));
        EXPECT_EQ(policy.Attribute(L"valueName"), expected.value);
        EXPECT_EQ(ParentOf(policy), expected.category);
        // A switch stores 1 when enabled and 0 when disabled. It has no elements, so it carries no
        // value beyond its own on or off.
        const XmlElement* enabled = policy.Child(L"enabledValue");
        const XmlElement* disabled = policy.Child(L"disabledValue");
        ASSERT_TRUE(enabled && enabled->Child(L"decimal"));
        ASSERT_TRUE(disabled && disabled->Child(L"decimal"));
        EXPECT_EQ(enabled->Child(L"decimal")->Attribute(L"value"), L"1");
        EXPECT_EQ(disabled->Child(L"decimal")->Attribute(L"value"), L"0");
        EXPECT_FALSE(policy.Child(L"elements"));
    }
}

// A setting added to the model cannot be missing here, nor a policy stay for one that went.
TEST_F(PolicyTemplateTest, EachWritableSettingIsOneMachinePolicyWithTheModelsValues)
{
    // Maps each category name to its parent, so every page's category can be checked to hang under
    // VehicleSettings.
    std::map<std::wstring, std::wstring> categories;
    for (const XmlElement* category : Section(L"categories", L"category"))
        categories[category->Attribute(L"name")] = ParentOf(*category);
    EXPECT_EQ(categories[L"VehicleSettings"], L"QuorvexUtility");
    EXPECT_EQ(strings[L"VehicleSettings"], L"Vehicle settings");
    for (const std::string& page : Pages())
        EXPECT_EQ(categories[L"VehicleSettings_" + Wide(page)], L"VehicleSettings") << page;

    const std::wstring settingsKey = std::wstring(kPolicyKey) + L"\\" + kSettingsPolicySubkey;
    // Counts every policy under the settings key. Comparing this count with the writable settings
    // at the end catches a policy left for a removed setting.
    size_t nSettingPolicies = 0;
    for (const auto& [name, policy] : policies)
        nSettingPolicies += SameKey(policy->Attribute(L"key"), settingsKey) ? 1 : 0;
    size_t nWritable = 0;
    for (const Setting& setting : Settings())
    {
        if (!setting.Writable())
            continue;
        ++nWritable;
        SCOPED_TRACE(setting.name);
        const std::wstring name = Wide(setting.name);
        ASSERT_TRUE(policies.count(name));
        const XmlElement& policy = *policies.at(name);
        EXPECT_EQ(policy.Attribute(L"class"), L"Machine");
        EXPECT_TRUE(SameKey(policy.Attribute(L"key"), settingsKey));
        EXPECT_EQ(Text(policy.Attribute(L"displayName")), Wide(setting.label));
        EXPECT_FALSE(Text(policy.Attribute(L"explainText")).empty());
        EXPECT_EQ(ParentOf(policy), L"VehicleSettings_" + Wide(setting.page));
        const XmlElement* elements = policy.Child(L"elements");
        ASSERT_TRUE(elements);
        ASSERT_EQ(elements->children.size(), 1u);
        const XmlElement& value = elements->children[0];
        EXPECT_EQ(value.Attribute(L"valueName"), name);
        // A number setting is a decimal from 0 to limit - 1, so a limit of 100 gives maxValue
        // "99".
        if (setting.kind == Kind::Number)
        {
            EXPECT_EQ(value.name, L"decimal");
            EXPECT_EQ(value.Attribute(L"minValue"), L"0");
            EXPECT_EQ(value.Attribute(L"maxValue"), std::to_wstring(setting.limit - 1));
            continue;
        }
        // A choice setting is an enum whose items follow the model's code order: item 0 stores
        // decimal 0 and shows the model's first choice text.
        EXPECT_EQ(value.name, L"enum");
        const std::vector<const XmlElement*> items = value.Children(L"item");
        const CodeTable choices = setting.ChoiceItems();
        ASSERT_EQ(items.size(), choices.size());
        for (size_t code = 0; code < items.size(); ++code)
        {
            EXPECT_EQ(Text(items[code]->Attribute(L"displayName")), choices[code]);
            const XmlElement* held = items[code]->Child(L"value");
            ASSERT_TRUE(held && held->Child(L"decimal"));
            EXPECT_EQ(held->Child(L"decimal")->Attribute(L"value"), std::to_wstring(code));
        }
    }
    EXPECT_EQ(nSettingPolicies, nWritable);
}
