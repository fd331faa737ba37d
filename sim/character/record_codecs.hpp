#pragma once
// TEMPORARY: the byte forms of the per-player records the blob embeds (class build, pet, equipment, heir
// perks). They are the snapshot codec's forms byte for byte; once that codec is merged these go and the
// blob calls its functions instead.
#include <optional>

#include "sim/character/heir.hpp"
#include "sim/class/class_build.hpp"
#include "sim/core/bytes.hpp"
#include "sim/loot/loot_state.hpp"
#include "sim/pets/pet.hpp"

namespace zun::blob_records {

void encode_heir(ByteWriter& w, const HeirPerks& h);
std::optional<HeirPerks> decode_heir(ByteReader& r);
void encode_equipment(ByteWriter& w, const Equipment& e);
std::optional<Equipment> decode_equipment(ByteReader& r);
void encode_class_build(ByteWriter& w, const ClassBuild& b);
std::optional<ClassBuild> decode_class_build(ByteReader& r);
void encode_pet(ByteWriter& w, const Pet& p);
std::optional<Pet> decode_pet(ByteReader& r);

}  // namespace zun::blob_records
