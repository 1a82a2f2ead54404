/*
 * Upper-casing makes the property-table keys ignore case.
 */
#include "platform/core/NamedProperties.h"

#include "platform/core/SysUtils.h"

std::string NamedPropertyKey(const std::string& Name)
{
    return UpperCase(Name);
}
