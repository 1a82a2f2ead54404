/*
 * Upper-cases a property name to form its key, so lookups ignore letter case.
 */
#include "platform/NamedProperties.h"

#include "platform/SysUtils.h"

std::string NamedPropertyKey(const std::string& Name)
{
    return UpperCase(Name);
}
