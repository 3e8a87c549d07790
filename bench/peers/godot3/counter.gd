# The trivial per-frame script every node carries: it counts its frames.
extends Node

var frames = 0


func _process(_delta):
	frames += 1
