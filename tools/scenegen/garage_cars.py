"""The garage's cars, as the project settings count them. Every scene generator that lists cars (the
garage, each level's car spawner) takes the list from here, so the lists cannot drift apart."""
import json
import os

PROJECT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "project.json")

# The drivable inscription: the car after the last garage car.
INSCRIPTION = "Texto"


def car_templates():
    """The car templates in garage order: Car_1 ... Car_N for N = settings.progress.countCars (a car's
    fifth character is its number from 1)."""
    with open(PROJECT) as f:
        count = json.load(f)["settings"]["progress"]["countCars"]
    return [f"Car_{i}" for i in range(1, count + 1)]


def template_refs(names):
    return [{"template": n} for n in names]
