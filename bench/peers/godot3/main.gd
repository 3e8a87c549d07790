# Adds NODES nodes, each with counter.gd, lets 10 frames settle, then times FRAMES whole
# main-loop frames and prints the microseconds a frame took.
# Arguments after "--": NODES (default 10000) and FRAMES (default 1000).
extends SceneTree

const SETTLE = 10

var nodes = 10000
var frames = 1000
var frame = 0
var started = 0
var first = null


func _init():
	var args = OS.get_cmdline_args()
	var values = []
	for a in args:
		if a.is_valid_integer():
			values.append(int(a))
	if values.size() >= 1:
		nodes = values[0]
	if values.size() >= 2:
		frames = values[1]
	var counter = load("res://counter.gd")
	for i in range(nodes):
		var n = Node.new()
		n.set_script(counter)
		root.add_child(n)
		if first == null:
			first = n


# Runs once per main-loop iteration, so the time between two calls is one whole frame.
func _idle(_delta):
	frame += 1
	if frame == SETTLE:
		started = OS.get_ticks_usec()
	elif frame == SETTLE + frames:
		var elapsed = OS.get_ticks_usec() - started
		if first != null and first.frames < frames:
			printerr("the nodes' per-frame calls did not run: %d of %d" % [first.frames, frames])
			quit(1)
			return false
		print("godot3: %d nodes, %d frames, %.1f us a frame" % [nodes, frames, float(elapsed) / frames])
		quit()
	return false
