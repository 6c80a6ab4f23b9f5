#include "script/services/Event.h"

namespace Sexy {

Event::Event(const AvString& name_, const AvString& param1_, const AvString& param2_,
             const AvHashDict<std::string, std::string>* params_)
    : name(name_), param1(param1_), param2(param2_)
{
    if (params_)
        params = *params_;
    params.Insert("param2", param2); // a "param2" given by the raiser stays
}

} // namespace Sexy
