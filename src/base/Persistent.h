#pragma once

// Objects that can copy themselves into one another. The base refuses:
// EConvertError "%s kann nicht zu %s zugewiesen werden".
class TPersistent {
public:
    virtual ~TPersistent() = default;
    virtual const char* ClassName() const { return "TPersistent"; }
    // Copies source into this object; the base asks the source to copy itself.
    virtual void CopyFrom(const TPersistent* source);
    // Copies this object into target; the base raises the conversion error.
    virtual void CopyTo(TPersistent* target) const;

protected:
    [[noreturn]] void RaiseAssignError(const TPersistent* source) const;
};
