#pragma once
// The one-byte tags that open every record of the saved-game stream. The values are part of the file
// format: saved games written by any earlier build must keep reading.

namespace Sexy {

enum SerializeTag : unsigned char {
    kSerializeTagTrue = 1,
    kSerializeTagFalse = 2,
    kSerializeTagInt = 3,
    kSerializeTagUInt = 4,
    kSerializeTagString = 5,
    kSerializeTagFloat = 6,
    kSerializeTagCell = 7,
    kSerializeTagPoint = 8,
    kSerializeTagPointF = 9,
    kSerializeTagRect = 10,
    kSerializeTagArray = 11,
    kSerializeTagDict = 12,
    kSerializeTagRawPtr = 13,     // plain pointer, raw and static kinds
    kSerializeTagSharedPtr = 14,  // counted pointer
    kSerializeTagScriptObject = 15,
    kSerializeTagRes = 16,
    kSerializeTagNone = 18,
};

}  // namespace Sexy
