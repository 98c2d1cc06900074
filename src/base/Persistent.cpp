/*
 * Copying is driven by the source: CopyFrom calls the source's CopyTo, whose base version raises
 * EConvertError naming both classes; a null source is named "nil".
 */
#include "base/Persistent.h"

#include "base/Exceptions.h"
#include "base/FixedTexts.h"

void TPersistent::CopyFrom(const TPersistent* source) {
    if (source == nullptr) RaiseAssignError(nullptr);
    source->CopyTo(this);
}

void TPersistent::CopyTo(TPersistent* target) const { target->RaiseAssignError(this); }

void TPersistent::RaiseAssignError(const TPersistent* source) const {
    throw EConvertError(
        FormatFixed(FixedTexts::AssignError, {source != nullptr ? source->ClassName() : "nil", ClassName()}));
}
