// The icons a category or smart folder may carry. The names are lucide's and
// are what the sidecar stores in the `icon` field.
import {
  Baby,
  BookOpen,
  Briefcase,
  Calendar,
  Camera,
  Car,
  Code,
  CreditCard,
  FileText,
  Gift,
  Globe,
  GraduationCap,
  Heart,
  House,
  Landmark,
  Music,
  PawPrint,
  Plane,
  ShoppingCart,
  Stethoscope,
  Tag,
  Truck,
  Users,
  Wrench,
  type LucideIcon,
} from "lucide-react";

export interface FolderIconChoice {
  name: string;
  label: string;
  icon: LucideIcon;
}

export const folderIconChoices: readonly FolderIconChoice[] = [
  { name: "tag", label: "Tag", icon: Tag },
  { name: "briefcase", label: "Work", icon: Briefcase },
  { name: "file-text", label: "Documents", icon: FileText },
  { name: "landmark", label: "Bank", icon: Landmark },
  { name: "credit-card", label: "Payments", icon: CreditCard },
  { name: "shopping-cart", label: "Shopping", icon: ShoppingCart },
  { name: "truck", label: "Deliveries", icon: Truck },
  { name: "plane", label: "Travel", icon: Plane },
  { name: "car", label: "Car", icon: Car },
  { name: "house", label: "Home", icon: House },
  { name: "users", label: "Family and friends", icon: Users },
  { name: "heart", label: "Personal", icon: Heart },
  { name: "baby", label: "Kids", icon: Baby },
  { name: "paw-print", label: "Pets", icon: PawPrint },
  { name: "stethoscope", label: "Health", icon: Stethoscope },
  { name: "graduation-cap", label: "School", icon: GraduationCap },
  { name: "book-open", label: "Reading", icon: BookOpen },
  { name: "code", label: "Code", icon: Code },
  { name: "wrench", label: "Repairs", icon: Wrench },
  { name: "calendar", label: "Events", icon: Calendar },
  { name: "gift", label: "Gifts", icon: Gift },
  { name: "music", label: "Music", icon: Music },
  { name: "camera", label: "Photos", icon: Camera },
  { name: "globe", label: "Web", icon: Globe },
];

// The icon of that name; the tag for an empty or unknown name.
export function folderIcon(name: string | undefined | null): LucideIcon {
  return folderIconChoices.find((c) => c.name === name)?.icon ?? Tag;
}
