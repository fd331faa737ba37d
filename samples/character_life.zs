# A character's life: made in one game, carried to another, retired into an heir, the heir played.
# Run: build/zun-standin samples/character_life.zs
new first Horde
set first mob_count 100
ready first
frames first 60
call first character_ready
# Line 9 prints the saved character; later lines hand it on as $9.
call first export_character
free first
static Horde character_summary $9
new second Horde
set second mob_count 100
ready second
call second bring_character $9 "hero"
frames second 2
call second character_ready
# A young character cannot retire yet; an elder one can: it keeps its first stash item, two perk levels.
static Horde retire_info $9
static Horde demo_elder_character
static Horde retire_info $20
static Horde retire_character $20 1 0 [1, 1]
static Horde character_summary $22
new heir Horde
set heir mob_count 100
ready heir
call heir bring_character $22 "heir"
frames heir 2
call heir character_ready
call heir party
