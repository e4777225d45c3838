// Examples that the forms for a new view show as placeholders.
export interface SmartFolderExample {
  name: string;
  about: string;
}

export const smartFolderExamples: readonly SmartFolderExample[] = [
  { name: "Invoices", about: "bills and receipts from suppliers" },
  { name: "Travel", about: "flight, train and hotel bookings" },
  { name: "School", about: "messages from my kids' school and teachers" },
  { name: "Unread from Zorla", about: "from:zorla is:unread" },
  { name: "With PDFs", about: "has:attachment type:pdf after:30d" },
  { name: "Deliveries", about: "shipping updates and tracking numbers" },
  { name: "Recent newsletters", about: "category:newsletters after:7d" },
  { name: "Events", about: "invitations, tickets and reminders" },
];

export function randomSmartFolderExample(random: () => number = Math.random): SmartFolderExample {
  const i = Math.min(smartFolderExamples.length - 1, Math.floor(random() * smartFolderExamples.length));
  return smartFolderExamples[i]!;
}
