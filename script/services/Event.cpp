#include "script/services/Event.h"

namespace Sexy {

Event::Event(const AvString& mName, const AvString& mParam1, const AvString& mParam2,
             const AvHashDict<std::string, std::string>* mParams)
    : name(mName), param1(mParam1), param2(mParam2)
{
    if (mParams) params = *mParams;
    params.Insert("param2", param2);  // a "param2" given by the raiser stays
}

}  // namespace Sexy
