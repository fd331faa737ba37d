# A solo run: a node plays three seconds, walking and firing, then prints what a HUD reads every frame.
# Run: build/zun-standin samples/solo_hud.zs
new game Horde
set game mob_count 400
set game seed 7
set game start_depth 2
ready game
call game set_input v(1,0.2) v(1,0) true 0
frames game 45 0.5
call game set_input v(-0.5,1) v(0,1) true 0
frames game 45 0.5
call game stats
call game party
call game party_status
call game floor_info
call game boss_info
call game objective_info
call game effects 30
call game threat 220.0
call game take_events
# The replay of the logged inputs from the base reaches the same world.
call game verify_replay
free game
