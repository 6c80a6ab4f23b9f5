#include "script/vm/TpInterpreter.h"

#include "script/vm/TpAccess.h"
#include "script/vm/TpCalls.h"
#include "script/vm/TpDict.h"
#include "script/vm/TpFunction.h"
#include "script/vm/TpList.h"
#include "script/vm/TpMachine.h"
#include "script/vm/TpMemory.h"
#include "script/vm/TpOperators.h"
#include "script/vm/TpParams.h"
#include "script/vm/TpString.h"

#include <cstring>

namespace tinypy {

namespace {

tp_obj Truth(bool b)
{
    return tp_number(b ? 1 : 0);
}

// Text sharing the code's storage: n bytes starting at the given byte of the code.
tp_obj CodeText(const tp_obj& code, const unsigned char* start, int32_t n)
{
    tp_obj r{};
    r.type = TP_STRING;
    r.len = n > 0 ? n : 0;
    r.sblock = code.sblock;
    r.chars = reinterpret_cast<const char*>(start);
    return r;
}

bool Truthy(tp_machine* tp, const tp_obj& v)
{
    if (v.type == TP_NUMBER)
        return v.num != 0;
    return tp_truth(tp, v);
}

} // namespace

int tp_step(tp_machine* tp)
{
    const int32_t index = tp->cur;
    tp_frame_record* f = &tp->frames[index];
    const unsigned char* pos = f->pos;
    tp_obj* const regs = f->regs;

    // Instruction words are read bytewise: code is only guaranteed to be 4-byte aligned when it comes from
    // a block the machine allocated.
    for (;;) {
        const unsigned op = pos[0];
        const unsigned a = pos[1];
        const unsigned b = pos[2];
        const unsigned c = pos[3];
        const int32_t uvbc = static_cast<int32_t>((b << 8) | c);
        const int32_t svbc = static_cast<int16_t>(static_cast<uint16_t>(uvbc));
        tp_obj& RA = regs[a];
        tp_obj& RB = regs[b];
        tp_obj& RC = regs[c];

        switch (op) {
        case TP_IEOF:
            f->pos = pos;
            tp_return_from_frame(tp, tp_None);
            return 0;
        case TP_IADD:
            if (RB.type == TP_NUMBER && RC.type == TP_NUMBER)
                RA = tp_number(RB.num + RC.num);
            else
                RA = tp_add(tp, RB, RC);
            break;
        case TP_ISUB:
            if (RB.type == TP_NUMBER && RC.type == TP_NUMBER)
                RA = tp_number(RB.num - RC.num);
            else
                RA = tp_sub(tp, RB, RC);
            break;
        case TP_IMUL:
            if (RB.type == TP_NUMBER && RC.type == TP_NUMBER)
                RA = tp_number(RB.num * RC.num);
            else
                RA = tp_mul(tp, RB, RC);
            break;
        case TP_IDIV:
            if (RB.type == TP_NUMBER && RC.type == TP_NUMBER)
                RA = tp_number(RB.num / RC.num);
            else
                RA = tp_div(tp, RB, RC);
            break;
        case TP_IPOW:
            RA = tp_pow(tp, RB, RC);
            break;
        case TP_IBITAND:
            RA = tp_bitwise_and(tp, RB, RC);
            break;
        case TP_IBITOR:
            RA = tp_bitwise_or(tp, RB, RC);
            break;
        case TP_ICMP:
            RA = tp_number(tp_cmp(tp, RB, RC));
            break;
        case TP_IGET: {
            f->pending = &RA;
            tp_obj r = tp_get(tp, RB, RC);
            f->pending = nullptr;
            RA = r;
            tp_grey_value(tp, r);
            break;
        }
        case TP_ISET:
            tp_set(tp, RA, RB, RC);
            break;
        case TP_INUMBER: {
            double v;
            std::memcpy(&v, pos + 4, sizeof v);
            RA = tp_number(v);
            pos += 8;
            break;
        }
        case TP_ISTRING:
            RA = CodeText(f->code, pos + 4, uvbc);
            pos += (uvbc / 4 + 1) * 4;
            break;
        case TP_IGGET: {
            tp_obj r;
            if (!tp_get_if_present(tp, &r, f->globals, RB)) {
                r = tp_get(tp, tp->builtins, RB);
                tp_grey_value(tp, r);
            }
            RA = r;
            break;
        }
        case TP_IGSET:
            tp_set(tp, f->globals, RA, RB);
            break;
        case TP_IMOVE:
            RA = RB;
            break;
        case TP_IDEF: {
            tp_obj body = CodeText(f->code, pos + 4, (svbc - 1) * 4);
            RA = tp_make_function_unchecked(tp, TP_FNC_SCRIPT, nullptr, body, tp_None, f->globals);
            pos += (svbc - 1) * 4;
            break;
        }
        case TP_IPASS:
            break;
        case TP_IJUMP:
            pos += svbc * 4;
            continue;
        case TP_ICALL: {
            f->pos = pos + 4;
            f->pending = &RA;
            tp_obj r = tp_call(tp, RB, RC);
            f->pending = nullptr;
            RA = r;
            tp_grey_value(tp, r);
            if (tp->cur != index)
                return 0; // a frame was left on top (an import): the run loop runs it first
            break;
        }
        case TP_IRETURN:
            f->pos = pos;
            tp_return_from_frame(tp, RA);
            return 0;
        case TP_IIF:
            if (Truthy(tp, RA))
                pos += 4;
            break;
        case TP_IDEBUG: {
            tp_obj label = tp_make_string("_DEBUG:");
            tp_params_from_args(tp, label, tp_number(a), RA);
            tp_log_params(tp);
            break;
        }
        case TP_IEQ:
            if (RB.type == TP_NUMBER && RC.type == TP_NUMBER)
                RA = Truth(RB.num == RC.num);
            else
                RA = Truth(tp_equal(tp, RB, RC));
            break;
        case TP_ILE:
            if (RB.type == TP_NUMBER && RC.type == TP_NUMBER)
                RA = Truth(!(RB.num > RC.num));
            else
                RA = Truth(tp_cmp(tp, RB, RC) <= 0);
            break;
        case TP_ILT:
            if (RB.type == TP_NUMBER && RC.type == TP_NUMBER)
                RA = Truth(RB.num < RC.num);
            else
                RA = Truth(tp_cmp(tp, RB, RC) < 0);
            break;
        case TP_IDICT:
            RA = tp_make_dict_n(tp, static_cast<int32_t>(c / 2), &RB);
            break;
        case TP_ILIST:
            RA = tp_make_list_n(tp, static_cast<int32_t>(c), &RB);
            break;
        case TP_INONE:
            RA = tp_None;
            break;
        case TP_ILEN:
            RA = tp_len(tp, RB);
            break;
        case TP_IPOS:
            f->line = CodeText(f->code, pos + 4, static_cast<int32_t>(a) * 4 - 1);
            f->lineno = uvbc;
            pos += a * 4;
            break;
        case TP_IPARAMS:
            RA = tp_params_from_array(tp, static_cast<int32_t>(c), &RB);
            break;
        case TP_IIGET: {
            tp_obj r;
            if (tp_get_if_present(tp, &r, RB, RC))
                RA = r;
            break;
        }
        case TP_IFILE:
            f->fname = RA;
            tp_grey_value(tp, RA);
            break;
        case TP_INAME:
            f->name = RA;
            tp_grey_value(tp, RA);
            break;
        case TP_INE:
            if (RB.type == TP_NUMBER && RC.type == TP_NUMBER)
                RA = Truth(RB.num != RC.num);
            else
                RA = Truth(!tp_equal(tp, RB, RC));
            break;
        case TP_IHAS:
            RA = tp_has(tp, RB, RC);
            break;
        case TP_IRAISE:
            tp_throw(tp, RA);
        case TP_ISETJMP:
            f->handler = svbc ? pos + svbc * 4 : nullptr;
            break;
        case TP_IMOD:
            RA = tp_mod(tp, RB, RC);
            break;
        case TP_ILSH:
            RA = tp_lsh(tp, RB, RC);
            break;
        case TP_IRSH:
            RA = tp_rsh(tp, RB, RC);
            break;
        case TP_IITER: {
            if (RC.type != TP_NUMBER)
                tp_raise(tp, "(tp_iter) TypeError: iteration over non-sequence");
            const double n = RC.num;
            if (n < tp_len_raw(tp, RB)) {
                tp_obj r = tp_iter(tp, RB, RC);
                RA = r;
                tp_grey_value(tp, r);
                if (RC.type == TP_NUMBER)
                    RC.num = n + 1;
                pos += 4;
            }
            break;
        }
        case TP_IDEL:
            tp_del(tp, RA, RB);
            break;
        case TP_IREGS:
            f->cregs = static_cast<int32_t>(a);
            break;
        case TP_IBITXOR:
            RA = tp_bitwise_xor(tp, RB, RC);
            break;
        case TP_IIFN:
            if (!Truthy(tp, RA))
                pos += 4;
            break;
        case TP_INOT:
            RA = Truth(!tp_truth(tp, RB));
            break;
        case TP_IBITNOT:
            RA = tp_bitwise_not(tp, RB);
            break;
        default:
            tp_raise(tp, "(tp_step) RuntimeError: invalid instruction");
        }
        pos += 4;
    }
}

} // namespace tinypy
