/*
 * Turns a parsed form description into live components and writes live components back as such
 * text, both by way of the class registry. Reading marks a component as loading, gives it its name
 * and properties and then descends into its nested objects; Loaded waits until the tree is
 * complete. Writing starts at the root and finds the children of an object by asking the caller's
 * hook for the parent of each component the root owns. For forms on Windows, thin wrappers add
 * parent hooks based on the controls, and the description can come from the program's resources.
 */
#include "FormReader.h"

#include <algorithm>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>

#include "Controls.h"
#include "Forms.h"
#endif

namespace {

// Serves one Read: created_ is not emptied afterwards, and the class name and the hook are held by
// reference, so both must outlive the reader.
class Reader {
public:
    Reader(TComponent* root, const std::string& rootClass, const TSetParentHook& setParent)
        : root_(root), rootClass_(rootClass), setParent_(setParent) {}

    // On an exception nothing is rolled back here: the components created so far stay with the
    // root, and the loading state stays set.
    void Read(const TFormObject& desc) {
        const std::string& rootClass = rootClass_;
        if (desc.ClassName != rootClass)
            throw EFormError("Line " + std::to_string(desc.Line) + ": the description is of class " +
                             desc.ClassName + ", not of " + rootClass);
        if (!reg_.Find(rootClass))
            throw EFormError("Line " + std::to_string(desc.Line) + ": Class " + rootClass + " not found");
        // Set before the name and the properties, so that code run by the setters can tell loading
        // from a later change.
        StartLoading(root_);
        if (!desc.Name.empty()) root_->SetName(desc.Name);
        Apply(root_, rootClass, desc);
        for (const auto& child : desc.Children) Create(child, root_);
        // Every component has its stored state now; let each finish itself.
        root_->Loaded();
        // The loading state goes after Loaded, so Loaded itself still runs with csLoading set.
        Finish(root_);
        // created_ holds a parent before its children: A with a nested B, followed by C, is
        // finished as A, B, C.
        for (TComponent* c : created_) {
            c->Loaded();
            Finish(c);
        }
    }

private:
    TComponent* root_;
    const std::string& rootClass_;
    const TSetParentHook& setParent_;
    const TClassRegistry& reg_ = TClassRegistry::Instance();
    std::vector<TComponent*> created_;

    // Changes a copy of the state and stores it back, which keeps the other flags as they were.
    static void StartLoading(TComponent* c) {
        TComponentState st = c->ComponentState();
        c->SetComponentState(st << csLoading << csReading);
    }
    static void Finish(TComponent* c) {
        TComponentState st = c->ComponentState();
        c->SetComponentState(st >> csReading >> csLoading);
    }

    static std::string At(int line) { return "Line " + std::to_string(line) + ": "; }

    // The class and the name are checked before anything is made, so these errors leave no
    // half-made component behind. The recursion hands the new component on as the parent, while
    // the owner stays the root at any depth.
    void Create(const TFormObject& desc, TComponent* parent) {
        const TClassInfo* info = reg_.Find(desc.ClassName);
        if (!info) throw EFormError(At(desc.Line) + "Class " + desc.ClassName + " not found");
        if (!info->Create)
            throw EFormError(At(desc.Line) + "Cannot create an instance of abstract class " + desc.ClassName);
        // Names must be unique in the whole description, not just among siblings, since the root
        // owns the components at all depths.
        if (!desc.Name.empty() && root_->FindComponent(desc.Name))
            throw EFormError(At(desc.Line) + "A component named " + desc.Name + " already exists");
        TComponent* c = nullptr;
        try {
            c = reg_.Create(desc.ClassName, root_);
            // The creating function may already have put the component under the root; inserting
            // it again is avoided.
            if (c->Owner() != root_) root_->InsertComponent(c);
            StartLoading(c);
            if (!desc.Name.empty()) c->SetName(desc.Name);
            if (setParent_) setParent_(c, parent);
        } catch (const EFormError&) {
            // Passed on unchanged; the handlers below would put a second line number and label in
            // front of it.
            throw;
        } catch (const Exception& e) {
            throw EFormError(At(desc.Line) + "Error creating " + Label(desc) + ": " + e.Message());
        } catch (const std::exception& e) {
            throw EFormError(At(desc.Line) + "Error creating " + Label(desc) + ": " + e.what());
        }
        // Noted before the children are created, which gives created_ its order of parent first.
        created_.push_back(c);
        Apply(c, desc.ClassName, desc);
        for (const auto& child : desc.Children) Create(child, c);
    }

    static std::string Label(const TFormObject& desc) { return desc.Name.empty() ? desc.ClassName : desc.Name; }

    void Apply(TComponent* c, const std::string& className, const TFormObject& desc) {
        for (const auto& prop : desc.Properties) {
            std::string where = At(prop.Line) + "Error reading " + Label(desc) + "." + prop.Name + ": ";
            try {
                if (reg_.FindEvent(className, prop.Name)) {
                    if (prop.Value.kind != TPropValue::Kind::Ident)
                        throw EFormError(where + "a handler name expected but " + FormValueText(prop.Value) +
                                         " found");
                    // Handlers are looked up in the root, whichever component the event belongs
                    // to.
                    if (!root_->FindHandler(prop.Value.text))
                        throw EFormError(where + "Handler " + prop.Value.text + " not found in " +
                                         rootClass_);
                    reg_.BindEvent(c, className, prop.Name, root_, prop.Value.text);
                    // The writer takes the handler names from this record; without it a bound
                    // event would be missing from the written text.
                    c->RecordBoundEvent(prop.Name, prop.Value.text);
                } else {
                    if (!reg_.FindProperty(className, prop.Name))
                        throw EFormError(where + "Property " + prop.Name + " does not exist in " + className);
                    reg_.SetProperty(c, className, prop.Name, prop.Value);
                }
            } catch (const EFormError&) {
                throw;
            } catch (const Exception& e) {
                throw EFormError(where + e.Message());
            } catch (const std::exception& e) {
                throw EFormError(where + e.what());
            }
        }
    }
};

}  // namespace

void ReadComponentTree(TComponent* root, const std::string& rootClass, const TFormObject& desc,
                       const TSetParentHook& setParent) {
    Reader(root, rootClass, setParent).Read(desc);
}

void ReadComponentText(TComponent* root, const std::string& rootClass, std::string_view text,
                       const TSetParentHook& setParent) {
    ReadComponentTree(root, rootClass, ParseFormText(text), setParent);
}

namespace {

// Collects the text in out_, which is not cleared, so one Writer serves one Write.
class Writer {
public:
    Writer(TComponent* root, const TClassOfHook& classOf, const TParentOfHook& parentOf)
        : root_(root), classOf_(classOf), parentOf_(parentOf) {}

    std::string Write(const std::string& rootClass) {
        Object(root_, rootClass, 0);
        return out_;
    }

private:
    TComponent* root_;
    const TClassOfHook& classOf_;
    const TParentOfHook& parentOf_;
    const TClassRegistry& reg_ = TClassRegistry::Instance();
    std::string out_;

    void Line(int depth, const std::string& text) {
        out_.append(size_t(depth) * 2, ' ');
        out_ += text;
        out_ += "\r\n";
    }

    // Writes one object and, by recursion, those whose parent it is. The list of the root's
    // components is scanned again for each object, which keeps siblings in that list's order.
    void Object(TComponent* c, const std::string& className, int depth) {
        Line(depth, "object " + (c->Name().empty() ? className : c->Name() + ": " + className));
        for (const TPropInfo* p : reg_.Properties(className)) {
            if (!p->Get || !p->Stored(c)) continue;
            TPropValue v = p->Get(c);
            if (v.kind == TPropValue::Kind::Binary) {
                Binary(depth + 1, p->Name, v.data);
                continue;
            }
            Line(depth + 1, p->Name + " = " + FormValueText(v));
        }
        const auto& bound = c->BoundEvents();
        // Goes by the registered events, not by the map of bound ones, so the order of the lines
        // follows the class.
        for (const TEventInfo* e : reg_.Events(className))
            if (auto it = bound.find(e->Name); it != bound.end()) Line(depth + 1, e->Name + " = " + it->second);
        for (int i = 0; i < root_->ComponentCount(); ++i) {
            TComponent* child = root_->Components(i);
            // Without a hook, or when the hook returns null, the component counts as lying in the
            // root.
            TComponent* parent = parentOf_ ? parentOf_(child) : root_;
            if ((parent ? parent : root_) != c) continue;
            std::string childClass = classOf_(child);
            if (childClass.empty())
                throw EFormError("Component " + child->Name() + " is of no registered class");
            Object(child, childClass, depth + 1);
        }
        Line(depth, "end");
    }

    // Picture data in lines of 32 bytes, as descriptions usually keep it.
    void Binary(int depth, const std::string& name, const std::vector<uint8_t>& data) {
        if (data.empty()) {
            Line(depth, name + " = {}");
            return;
        }
        Line(depth, name + " = {");
        // 70 bytes give rows of 32, 32 and 6.
        for (size_t i = 0; i < data.size(); i += 32) {
            std::string row;
            AppendHex(row, data.data() + i, std::min<size_t>(32, data.size() - i));
            // The brace closes the last row: with 64 bytes the test holds at i = 32, so no empty
            // row follows.
            if (i + 32 >= data.size()) row += '}';
            Line(depth + 1, row);
        }
    }
};

}  // namespace

std::string WriteComponentText(TComponent* root, const std::string& rootClass, const TClassOfHook& classOf,
                               const TParentOfHook& parentOf) {
    return Writer(root, classOf, parentOf).Write(rootClass);
}

#ifdef _WIN32
std::string WriteFormDescription(TForm* form, const std::string& formClass, const TClassOfHook& classOf) {
    // Components that are no controls, and controls without a parent, are written directly under
    // the form.
    auto parentOf = [form](TComponent* c) -> TComponent* {
        auto* control = dynamic_cast<TControl*>(c);
        return control && control->Parent() ? static_cast<TComponent*>(control->Parent()) : form;
    };
    return WriteComponentText(form, formClass, classOf, parentOf);
}

void ReadFormDescription(TForm* form, const std::string& formClass, std::string_view text) {
    ReadComponentText(form, formClass, text, [](TComponent* child, TComponent* parent) {
        auto* control = dynamic_cast<TControl*>(child);
        if (!control) return;  // dialogs and other components have no parent
        auto* container = dynamic_cast<TWinControl*>(parent);
        // A plain Exception is enough here: Create catches it and adds the line and the
        // component's label.
        if (!container)
            throw Exception("Control " + child->Name() + " cannot lie on " +
                            (parent->Name().empty() ? std::string("a component") : parent->Name()));
        control->SetParent(container);
    });
}

std::string LoadFormResource(const wchar_t* resourceName) {
    HMODULE module = GetModuleHandleW(nullptr);
    // The name must be a real string, not an integer identifier cast to a pointer, because the
    // error path below reads its characters.
    HRSRC res = FindResourceW(module, resourceName, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL data = res ? LoadResource(module, res) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes) {
        std::string name;
        for (const wchar_t* p = resourceName; *p; ++p) name += static_cast<char>(*p < 128 ? *p : '?');
        throw EFormError("The form description " + name + " is missing from the program's resources");
    }
    // The size comes from the resource itself, as its bytes need not end in a zero; the string is
    // a copy.
    return std::string(static_cast<const char*>(bytes), SizeofResource(module, res));
}
#endif

