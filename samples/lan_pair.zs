# In one process: a hosting node, open on UDP port 47790 of every interface, and a node joining it on loopback.
# Run: build/zun-standin samples/lan_pair.zs
new host Horde
set host host_port 47790
set host mob_count 200
ready host
static Horde demo_elder_character
call host bring_character $7 "host"
new guest Horde
set guest connect_to "127.0.0.1:47790"
ready guest
call guest bring_character $7 "guest"
# Both nodes take each frame in turn: the guest connects, syncs and joins.
frames host,guest 150
call guest character_ready
call host party_status
call guest party_status
call guest net_health
call guest stats
